/*
 * Gives DOS-style console input and output over a byte stream, either raw or with line editing.
 * Cooked reads are served from a line buffer that ReadLine fills and echoes through Put, and Read
 * hands it out in pieces, fetching a new line only once the old one is used up. Put also tracks
 * the cursor column, which tab expansion depends on.
 */
#include "platform/linux/DosConsole.h"

#include <algorithm>

namespace platform::linux_host {
namespace {

constexpr std::uint8_t Backspace = 0x08;
constexpr std::uint8_t Tab = 0x09;
constexpr std::uint8_t LineFeed = 0x0A;
constexpr std::uint8_t CarriageReturn = 0x0D;
constexpr std::uint8_t EndOfFile = 0x1A;
constexpr std::uint8_t Escape = 0x1B;
constexpr std::uint8_t Delete = 0x7F;
constexpr std::uint8_t Bell = 0x07;
constexpr unsigned ScreenWidth = 80;

}  // namespace

void DosConsole::Put(std::uint8_t byte, bool raw) {
  if (byte == Tab && !raw) {
    // Writes at least one space: column 5 gets three, column 8 gets eight. The width is a multiple
    // of 8, so the wrap from 79 to 0 also ends the loop.
    do {
      Put(' ', raw);
    } while (column_ % 8 != 0);
    return;
  }
  stream_.Put(byte);
  if (byte == CarriageReturn) {
    column_ = 0;
  } else if (byte == Backspace) {
    if (column_ > 0) --column_;
  } else if (byte != LineFeed && byte != Bell) {
    column_ = (column_ + 1) % ScreenWidth;
  }
}

void DosConsole::Write(std::span<const std::uint8_t> bytes, bool raw) {
  for (std::uint8_t byte : bytes) Put(byte, raw);
}

void DosConsole::ReadLine() {
  lineLength_ = 0;
  lineTaken_ = 0;
  while (true) {
    std::uint8_t key = stream_.GetKey();
    if (key == 0) {
      stream_.GetKey();  // the scan code of an extended key
    } else if (key == CarriageReturn) {
      Put(CarriageReturn, false);
      Put(LineFeed, false);
      // The CR and LF are not counted against LineLimit, so line_ needs room for two bytes more.
      line_[lineLength_++] = CarriageReturn;
      line_[lineLength_++] = LineFeed;
      return;
    } else if (key == EndOfFile) {
      Put('^', false);
      Put('Z', false);
      Put(CarriageReturn, false);
      Put(LineFeed, false);
      // No CR LF is stored: what was typed before stays in the line, and an empty line makes Read
      // return 0, the end of file.
      return;
    } else if (key == Escape) {
      for (std::uint8_t echo : {std::uint8_t{'\\'}, CarriageReturn, LineFeed}) Put(echo, false);
      lineLength_ = 0;
    } else if (key == Backspace || key == Delete) {
      if (lineLength_ > 0) {
        --lineLength_;
        for (std::uint8_t echo : {Backspace, std::uint8_t{' '}, Backspace}) Put(echo, false);
      }
    } else if (lineLength_ < LineLimit) {
      line_[lineLength_++] = key;
      Put(key, false);
    } else {
      Put(Bell, false);
    }
  }
}

std::uint16_t DosConsole::Read(std::span<std::uint8_t> buffer, bool raw) {
  // The count is returned in 16 bits, so 65536 would otherwise come back as 0.
  std::size_t count = std::min<std::size_t>(buffer.size(), 0xFFFF);
  if (raw) {
    // Raw input waits until the whole buffer is filled, without echo, and leaves a partly read
    // line untouched.
    for (std::size_t i = 0; i < count; ++i) buffer[i] = stream_.GetKey();
    return static_cast<std::uint16_t>(count);
  }
  if (count == 0) return 0;
  if (lineTaken_ == lineLength_) ReadLine();
  std::size_t taken = std::min(count, lineLength_ - lineTaken_);
  std::copy_n(line_.begin() + static_cast<std::ptrdiff_t>(lineTaken_), taken, buffer.begin());
  lineTaken_ += taken;
  return static_cast<std::uint16_t>(taken);
}

}  // namespace platform::linux_host
