#include "platform/linux/PrintoutText.h"

#include <array>
#include <string_view>

#include "common/Cp437.h"

namespace platform::linux_host {
namespace {

constexpr std::uint8_t Nul = 0x00, Ht = 0x09, Lf = 0x0A, Vt = 0x0B, Ff = 0x0C, Cr = 0x0D, Esc = 0x1B;

// The UTF-8 form of every byte from 0x80 on, made once: the text path of a
// long job is one table look-up a byte.
struct HighCharacters {
  std::array<std::array<char, 4>, 128> text{};
  std::array<std::uint8_t, 128> size{};
  HighCharacters() {
    for (int byte = 0x80; byte < 0x100; ++byte) {
      std::string utf8;
      common::AppendUtf8(utf8, common::Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
      for (std::size_t i = 0; i < utf8.size(); ++i) text[byte - 0x80][i] = utf8[i];
      size[byte - 0x80] = static_cast<std::uint8_t>(utf8.size());
    }
  }
};

const HighCharacters& High() {
  static const HighCharacters table;
  return table;
}

// How many fixed argument bytes follow ESC and this byte before any data.
std::uint8_t ArgumentCount(std::uint8_t command) {
  switch (command) {
    // One: underline, double width, draft/letter quality, master select,
    // line spacings and feeds, right margin, left margin, skip over
    // perforation, super/subscript, national characters, character table,
    // proportional, typeface, double height, unidirectional, justification,
    // colour, n/360 inch spacing, intercharacter space, character style,
    // vertical tab channel, half speed, immediate print, printable control
    // codes, user-defined set, sheet feeder, upper control codes, enlarge,
    // page length (C; with C NUL one more).
    case '-': case 'W': case 'x': case '!': case '3': case 'A': case 'J': case 'j': case 'Q':
    case 'l': case 'N': case 'S': case 'R': case 't': case 'p': case 'k': case 'w': case 'U':
    case 'a': case 'r': case '+': case ' ': case 'q': case '/': case 's': case 'i': case 'I':
    case '%': case 0x19: case 'm': case 'h': case 'C':
      return 1;
    // Two: motion index, absolute and relative position, tab units, skip,
    // bit image reassignment; the graphics of K L Y Z (their nL nH).
    case 'c': case '$': case '\\': case 'e': case 'f': case '?': case 'K': case 'L': case 'Y': case 'Z':
      return 2;
    // Three: font by pitch; copy ROM (NUL n m); user characters (NUL n m);
    // graphics m nL nH of * and ^; extended commands c nL nH of (.
    case 'X': case ':': case '&': case '*': case '^': case '(':
      return 3;
    case '.':  // raster graphics: c v h m nL nH
      return 6;
    case 'b':  // a channel's vertical tabs: m, then the list
      return 1;
    default:
      return 0;
  }
}

std::uint64_t Word(std::uint8_t low, std::uint8_t high) { return low + 256u * high; }

}  // namespace

void PrintoutText::EndLine(std::string& out) {
  out.push_back('\n');
  column_ = 0;
}

void PrintoutText::Escape(std::uint8_t command) {
  command_ = command;
  wanted_ = ArgumentCount(command);
  seen_ = 0;
  if (wanted_ > 0) {
    state_ = State::Arguments;
  } else if (command == 'B' || command == 'D') {
    state_ = State::List;  // up to 16 vertical or 32 horizontal stops, ended by NUL
    skip_ = command == 'B' ? 16 : 32;
  } else {
    state_ = State::Text;
  }
}

// The command's fixed arguments are in: what data follows them.
void PrintoutText::Arguments() {
  const std::uint8_t* a = arguments_;
  state_ = State::Skip;
  skip_ = 0;
  switch (command_) {
    case 'C':
      if (seen_ == 1 && a[0] == Nul) {  // C NUL n: the page length in inches
        wanted_ = 2;
        state_ = State::Arguments;
        return;
      }
      break;
    case 'K': case 'L': case 'Y': case 'Z':
      skip_ = Word(a[0], a[1]);
      break;
    case '*':
      skip_ = Word(a[1], a[2]) * (a[0] < 32 ? 1u : a[0] < 64 ? 3u : 6u);
      break;
    case '^':
      skip_ = Word(a[1], a[2]) * 2;
      break;
    case '(':
      skip_ = Word(a[1], a[2]);
      break;
    case '&':  // NUL n m, then 12 bytes (attribute and 11 columns) for each character n..m
      if (a[2] >= a[1]) skip_ = std::uint64_t{12} * (a[2] - a[1] + 1u);
      break;
    case '.': {  // c v h m nL nH: m rows of the width in dots, one bit each
      const std::uint64_t bytes = a[3] * ((Word(a[4], a[5]) + 7) / 8);
      if (a[0] == 1) {
        raster_ = bytes;
        state_ = raster_ > 0 ? State::RasterCounter : State::Text;
        return;
      }
      if (a[0] == 0) skip_ = bytes;
      break;
    }
    case 'b':  // m, then up to 16 stops ended by NUL
      state_ = State::List;
      skip_ = 16;
      return;
    default:
      break;
  }
  if (skip_ == 0) state_ = State::Text;
}

// A counter below 128 takes that many bytes plus one as they are; one from
// 128 on repeats the next byte 257 minus it times.
void PrintoutText::RasterCounter(std::uint8_t counter) {
  if (counter < 128) {
    skip_ = counter + 1u;
    state_ = State::RasterLiteral;
  } else {
    skip_ = 257u - counter;
    state_ = State::RasterRepeat;
  }
}

void PrintoutText::Add(std::span<const std::uint8_t> bytes, std::string& out) {
  const HighCharacters& high = High();
  for (const std::uint8_t byte : bytes) {
    switch (state_) {
      case State::Text:
        break;
      case State::Escape:
        Escape(byte);
        continue;
      case State::Arguments:
        arguments_[seen_++] = byte;
        if (seen_ == wanted_) Arguments();
        continue;
      case State::Skip:
        if (--skip_ == 0) state_ = State::Text;
        continue;
      case State::List:
        if (byte == Nul || --skip_ == 0) state_ = State::Text;
        continue;
      case State::RasterCounter:
        RasterCounter(byte);
        continue;
      case State::RasterRepeat:
      case State::RasterLiteral: {
        const std::uint64_t decoded = state_ == State::RasterRepeat ? skip_ : 1;
        if (state_ == State::RasterLiteral) --skip_;
        const bool runDone = state_ == State::RasterRepeat || skip_ == 0;
        raster_ = decoded >= raster_ ? 0 : raster_ - decoded;
        if (raster_ == 0) {
          state_ = State::Text;
        } else if (runDone) {
          state_ = State::RasterCounter;
        }
        continue;
      }
    }
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(static_cast<char>(byte));
      ++column_;
      afterCr_ = false;
      continue;
    }
    if (byte >= 0x80) {
      const std::size_t at = byte - 0x80u;
      out.append(high.text[at].data(), high.size[at]);
      ++column_;
      afterCr_ = false;
      continue;
    }
    switch (byte) {
      case Cr:
        EndLine(out);
        afterCr_ = true;
        break;
      case Lf:
        if (!afterCr_) EndLine(out);
        afterCr_ = false;
        break;
      case Vt:
        EndLine(out);
        afterCr_ = false;
        break;
      case Ff:
        if (column_ > 0) EndLine(out);
        out.push_back('\f');
        afterCr_ = false;
        break;
      case Ht: {
        const unsigned blanks = 8 - column_ % 8;
        out.append(blanks, ' ');
        column_ += blanks;
        afterCr_ = false;
        break;
      }
      case Esc:
        state_ = State::Escape;
        break;
      default:  // NUL, BS, SO, SI, DC1-DC4, CAN, DEL and the rest: modes, or nothing to print
        break;
    }
  }
}

void PrintoutText::End(std::string& out) {
  if (column_ > 0) EndLine(out);
  *this = PrintoutText{};
}

}  // namespace platform::linux_host
