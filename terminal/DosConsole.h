#pragma once

#include <cstdint>

#include "platform/ConsoleStream.h"

namespace terminal {

class Console;

// DOS's console device (CON and the standard handles) over the core console:
// output as DOS writes it through the BIOS teletype, input as keys.
// BEL beeps and moves nothing, BS, CR and LF move the cursor, TAB moves it
// with blanks to the next tab stop (columns 9, 17, ... as every eighth
// column), and every other byte shows as its glyph.
class DosConsole : public platform::ConsoleStream {
 public:
  explicit DosConsole(Console& console) : console_(console) {}

  void Put(std::uint8_t byte) override;
  // A plain key gives its character; an extended key gives 0 and, on the
  // next call, its scan code, as a raw read of CON does.
  std::uint8_t GetKey() override;

 private:
  Console& console_;
};

}  // namespace terminal
