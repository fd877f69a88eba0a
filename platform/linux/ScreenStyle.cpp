#include "platform/linux/ScreenStyle.h"

#include <array>

#include "common/Cp437.h"

namespace platform::linux_host {
namespace {

// The PC counts blue, green, red as bits 0, 1, 2; curses counts red, green, blue.
constexpr std::array<int, 8> CursesColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int Black = 0, Grey = 7;

}  // namespace

CellStyle StyleOf(std::uint8_t attribute, int colours) {
  int foreground = attribute & 0x07;
  int background = (attribute >> 4) & 0x07;
  bool bright = (attribute & 0x08) != 0;
  CellStyle style;
  if (colours < 8 || (foreground == Black && background == Grey)) {
    // Black on grey is the PC's inverse video; without colours any background is.
    style.reverse = background != Black;
    style.bold = bright;
    return style;
  }
  if (foreground != Grey) style.foreground = CursesColour[foreground];
  if (background != Black) style.background = CursesColour[background];
  if (bright && style.foreground >= 0 && colours >= 16) {
    style.foreground += 8;
  } else {
    style.bold = bright;
  }
  return style;
}

char32_t CellGlyph(std::uint8_t character) { return common::Cp437ToUnicode(character); }

}  // namespace platform::linux_host
