#pragma once

#include <cstdint>

namespace platform::linux_host {

// How a PC attribute byte looks on a terminal. Colours use the curses
// numbering (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan,
// 7 white, 8-15 their bright forms); -1 is the terminal's own default, so the
// PC's grey on black (0x07) keeps the user's theme, light or dark.
struct CellStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool reverse = false;
  bool operator==(const CellStyle&) const = default;
};

// colours: how many the terminal offers (0 for none, 8, 16 or more).
// Blink (0x80) is not shown.
CellStyle StyleOf(std::uint8_t attribute, int colours);

// The glyph a cell shows: its CP437 character, with 0x00 as a blank.
char32_t CellGlyph(std::uint8_t character);

}  // namespace platform::linux_host
