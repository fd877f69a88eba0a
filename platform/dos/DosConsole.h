#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/ConsoleStream.h"

namespace platform::dos {

// DOS's console device CON, behind the standard handles and every open of
// CON. Output hands each byte on unchanged, one Put per byte, so the
// console's own teletype rules apply (BEL, BS, CR and LF act, every other
// byte shows as its glyph); in the default cooked mode a TAB becomes spaces
// up to the next multiple of 8, as DOS does. Cooked input is DOS's line
// input: keys are echoed until Enter and the line comes back with CR LF;
// Backspace deletes, ESC starts the line afresh, Ctrl-Z ends the input (an
// empty line then reads as the end of the file), extended keys are ignored,
// and what a short read leaves is kept for the next one. Raw input hands
// keys over as they come, without echo.
class DosConsole {
 public:
  explicit DosConsole(ConsoleStream& stream) : stream_(stream) {}

  void Write(std::span<const std::uint8_t> bytes, bool raw);
  std::uint16_t Read(std::span<std::uint8_t> buffer, bool raw);

 private:
  static constexpr std::size_t LineLimit = 127;  // DOS's buffer of 128, Enter included

  void Put(std::uint8_t byte, bool raw);
  void ReadLine();

  ConsoleStream& stream_;
  unsigned column_ = 0;
  std::array<std::uint8_t, LineLimit + 2> line_{};
  std::size_t lineLength_ = 0;
  std::size_t lineTaken_ = 0;
};

}  // namespace platform::dos
