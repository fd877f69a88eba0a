/*
 * Turns console reads and writes into single calls on the ConsoleStream it was given. Write sends
 * bytes through Put, which tracks the cursor column for TAB expansion, and ReadLine echoes keys
 * through the same Put, so typed input moves that column too. Read either fetches keys directly or
 * serves bytes from line_, calling ReadLine once lineTaken_ has caught up with lineLength_.
 */
#include "platform/dos/DosConsole.h"

#include <algorithm>

#include "common/ControlCodes.h"

namespace platform::dos {

using namespace common::ascii;

namespace {

constexpr unsigned ScreenWidth = 80;

}  // namespace

void DosConsole::Put(std::uint8_t byte, bool raw) {
  if (byte == Tab && !raw) {
    // The blank comes before the test, so a TAB at column 8 moves on to 16, and one at column 5
    // writes three blanks.
    do {
      Put(' ', raw);
    } while (column_ % 8 != 0);
    return;
  }
  stream_.Put(byte);
  if (byte == Cr) {
    column_ = 0;
  } else if (byte == Bs) {
    if (column_ > 0) --column_;
  } else if (byte != Lf && byte != Bel) {
    column_ = (column_ + 1) % ScreenWidth;
  }
}

void DosConsole::Write(std::span<const std::uint8_t> bytes, bool raw) {
  for (std::uint8_t byte : bytes) Put(byte, raw);
}

void DosConsole::ReadLine() {
  lineLength_ = 0;
  lineTaken_ = 0;
  // A line cut by the program's end is no line: it reads as the end of the input.
  while (true) {
    std::uint8_t key = stream_.GetKey();
    if (stream_.Ended()) {
      lineLength_ = 0;
      return;
    }
    if (key == 0) {
      stream_.GetKey();  // the scan code of an extended key
    } else if (key == Cr) {
      Put(Cr, false);
      Put(Lf, false);
      // The limit of 127 applies to ordinary keys, and line_ has two bytes more, so CR and LF
      // still fit behind a full line.
      line_[lineLength_++] = Cr;
      line_[lineLength_++] = Lf;
      return;
    } else if (key == CtrlZ) {
      // No CR LF is stored: keys typed before Ctrl-Z are returned as they are, and with none Read
      // returns 0.
      Put('^', false);
      Put('Z', false);
      Put(Cr, false);
      Put(Lf, false);
      return;
    } else if (key == Esc) {
      for (std::uint8_t echo : {std::uint8_t{'\\'}, Cr, Lf}) Put(echo, false);
      lineLength_ = 0;
    } else if (key == Bs || key == Del) {
      if (lineLength_ > 0) {
        --lineLength_;
        for (std::uint8_t echo : {Bs, std::uint8_t{' '}, Bs}) Put(echo, false);
      }
    } else if (lineLength_ < LineLimit) {
      line_[lineLength_++] = key;
      Put(key, false);
    } else {
      Put(Bel, false);
    }
  }
}

std::uint16_t DosConsole::Read(std::span<std::uint8_t> buffer, bool raw) {
  std::size_t count = std::min<std::size_t>(buffer.size(), 0xFFFF);
  if (raw) {
    std::size_t taken = 0;
    for (; taken < count; ++taken) {
      const std::uint8_t key = stream_.GetKey();
      if (stream_.Ended()) break;
      buffer[taken] = key;
    }
    return static_cast<std::uint16_t>(taken);
  }
  if (count == 0) return 0;
  if (lineTaken_ == lineLength_) ReadLine();
  std::size_t taken = std::min(count, lineLength_ - lineTaken_);
  std::copy_n(line_.begin() + static_cast<std::ptrdiff_t>(lineTaken_), taken, buffer.begin());
  lineTaken_ += taken;
  return static_cast<std::uint16_t>(taken);
}

}  // namespace platform::dos
