/*
 * Checks how a text mode screen is turned into terminal output. StyleOf maps an attribute byte to
 * colours, bold and inverse for the number of colours the terminal has, and CellGlyph maps a CP437
 * byte to a Unicode character. ScreenAsText puts both together into lines with escape sequences.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

#include "platform/linux/ScreenStyle.h"
#include "platform/linux/ScreenText.h"

namespace {

using platform::linux_host::CellGlyph;
using platform::linux_host::CellStyle;
using platform::linux_host::ScreenAsText;
using platform::linux_host::StyleOf;

TEST(ScreenStyle, AttributesKeepTheTerminalsOwnColoursWherePossible) {
  struct Case {
    std::uint8_t attribute;
    int colours;
    CellStyle style;
  };
  // In a style, -1 is the terminal's default colour. PC attributes and ANSI swap the red and blue
  // bits: in 0x1E the background 1 becomes 4, and the foreground 14, bright plus 6, becomes 8 + 3
  // = 11.
  for (const Case& c : {
           Case{0x07, 256, {-1, -1, false, false}},  // dim: the terminal's default colours
           Case{0x0F, 256, {-1, -1, true, false}},   // bright: bold in the same colours
           Case{0x87, 256, {-1, -1, false, false}},  // blink is not shown
           Case{0x70, 256, {-1, -1, false, true}},   // inverse video
           Case{0x1E, 256, {11, 4, false, false}},   // yellow on blue
           Case{0x1E, 8, {3, 4, true, false}},       // without bright colours: bold brown
           Case{0x04, 16, {1, -1, false, false}},    // red on the terminal's background
           Case{0x08, 16, {8, -1, false, false}},    // dark grey
           Case{0x1F, 0, {-1, -1, true, true}},      // no colours: background as inverse
           Case{0x0F, 0, {-1, -1, true, false}},
       }) {
    EXPECT_EQ(StyleOf(c.attribute, c.colours), c.style) << std::hex << int(c.attribute) << " " << std::dec << c.colours;
  }
}

TEST(ScreenStyle, CellsShowTheirCp437GlyphsOneColumnWide) {
  EXPECT_EQ(CellGlyph(0x00), U' ');
  EXPECT_EQ(CellGlyph(0x20), U' ');
  EXPECT_EQ(CellGlyph(0x01), U'\u263A');  // smiley
  EXPECT_EQ(CellGlyph(0xB3), U'\u2502');  // box line
  EXPECT_EQ(CellGlyph(0xC9), U'\u2554');
  EXPECT_EQ(CellGlyph(0x84), U'\u00E4');
  EXPECT_EQ(CellGlyph(0x1B), U'\u2190');
  // wcwidth depends on the locale; in the plain "C" locale it need not know characters beyond
  // ASCII.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(CellGlyph(static_cast<std::uint8_t>(byte)))), 1) << byte;
  }
}

TEST(ScreenText, ThePictureLeftBehindKeepsTextAndAttributes) {
  platform::TextScreen screen;
  screen.cells[0][0] = {0x01, 0x07};
  screen.cells[0][2] = {'B', 0x0F};
  // A blank in inverse video is visible, so it must be kept, unlike the untouched cells at the end
  // of a row.
  screen.cells[1][1] = {' ', 0x70};
  screen.cells[3][0] = {0xB3, 0x1E};
  // Row 2 stays as an empty line because row 3 has content; the rows below it give nothing.
  // Colours 11 and 4 come out as 90 + 3 and 40 + 4.
  EXPECT_EQ(ScreenAsText(screen, 256),
            "\u263A \x1b[0;1mB\x1b[0m\r\n"
            " \x1b[0;7m \x1b[0m\r\n"
            "\r\n"
            "\x1b[0;93;44m\u2502\x1b[0m\r\n");
  EXPECT_EQ(ScreenAsText(platform::TextScreen{}, 256), "");
}

}  // namespace
