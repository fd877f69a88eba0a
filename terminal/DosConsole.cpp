#include "terminal/DosConsole.h"

#include "terminal/Console.h"

namespace terminal {
namespace {

constexpr std::uint8_t Tab = 0x09;
constexpr int TabWidth = 8;

}  // namespace

void DosConsole::Put(std::uint8_t byte) {
  if (byte != Tab) {
    console_.WriteChar(byte);
    return;
  }
  // At least one blank; a tab from column 73 on ends at column 1 of the next row.
  do {
    console_.WriteChar(' ');
  } while ((console_.CursorColumn() - 1) % TabWidth != 0);
}

std::uint8_t DosConsole::GetKey() { return console_.ReadKey(); }

}  // namespace terminal
