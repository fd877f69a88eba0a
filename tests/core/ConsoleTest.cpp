/*
 * Checks the console's cursor movement, scrolling, attributes, number output and key reading
 * against a rig with a fake screen and device. Text leaves as a plain stream until the first
 * full-screen operation, so the tests that look at rows call ClearScreen first. Columns and rows
 * count from 1, up to 80 and 25. Attribute 0x07 is the dim one and 0x0F the bright one.
 */
#include <gtest/gtest.h>

#include "tests/fakes/TerminalRig.h"

namespace {

using fakes::TerminalRig;

struct CursorCase {
  const char* name;
  std::uint8_t startColumn, startRow;
  std::vector<std::uint8_t> bytes;
  std::uint8_t column, row;
};

class CursorRules : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorRules, MoveAsTheTeletypeDoes) {
  TerminalRig rig;
  rig.console.ClearScreen();
  rig.console.MoveCursor(GetParam().startColumn, GetParam().startRow);
  for (std::uint8_t b : GetParam().bytes) rig.console.WriteChar(b);
  EXPECT_EQ(rig.console.CursorColumn(), GetParam().column);
  EXPECT_EQ(rig.console.CursorRow(), GetParam().row);
}

// Only BS, CR, LF and BEL act as controls here. The six bytes of GlyphsAdvance, tab and ESC among
// them, each take one cell, so column 1 becomes 7. Writing in column 80 wraps at once: 80,5
// becomes 1,6, while on row 25 the screen scrolls and the row stays 25.
INSTANTIATE_TEST_SUITE_P(
    Table, CursorRules,
    testing::Values(CursorCase{"BsAtColumnOne", 1, 5, {0x08}, 1, 5}, CursorCase{"Bs", 10, 5, {0x08, 0x08}, 8, 5},
                    CursorCase{"Cr", 40, 5, {0x0D}, 1, 5}, CursorCase{"LfKeepsColumn", 40, 5, {0x0A}, 40, 6},
                    CursorCase{"CrLf", 40, 5, {0x0D, 0x0A}, 1, 6}, CursorCase{"Bel", 40, 5, {0x07}, 40, 5},
                    CursorCase{"WrapAtEighty", 80, 5, {'x'}, 1, 6}, CursorCase{"ScrollAtBottom", 80, 25, {'x'}, 1, 25},
                    CursorCase{"LfOnBottomRow", 7, 25, {0x0A}, 7, 25},
                    CursorCase{"GlyphsAdvance", 1, 1, {0x00, 0x09, 0x1B, 0x7F, 0x80, 0xFF}, 7, 1}),
    [](const auto& p) { return p.param.name; });

struct MoveCase {
  std::uint8_t column, row;
  bool moves;
};

class MoveCursorRange : public testing::TestWithParam<MoveCase> {};

TEST_P(MoveCursorRange, IgnoresPositionsOffTheScreen) {
  TerminalRig rig;
  rig.console.MoveCursor(33, 12);
  rig.console.MoveCursor(GetParam().column, GetParam().row);
  // One bad coordinate refuses the whole move: 81,5 leaves the cursor at 33,12 and does not take
  // over row 5 or clamp to column 80.
  EXPECT_EQ(rig.console.CursorColumn(), GetParam().moves ? GetParam().column : 33);
  EXPECT_EQ(rig.console.CursorRow(), GetParam().moves ? GetParam().row : 12);
}

INSTANTIATE_TEST_SUITE_P(Table, MoveCursorRange,
                         testing::Values(MoveCase{1, 1, true}, MoveCase{80, 25, true}, MoveCase{0, 5, false},
                                         MoveCase{81, 5, false}, MoveCase{5, 0, false}, MoveCase{5, 26, false},
                                         MoveCase{255, 255, false}));

TEST(Console, ScrollMovesRowsUpAndBlanksTheLastInCurrentAttribute) {
  TerminalRig rig;
  rig.console.ClearScreen();
  rig.console.WriteText("top");
  rig.console.MoveCursor(1, 2);
  rig.console.WriteText("second");
  rig.console.SetBright();
  rig.console.MoveCursor(80, 25);
  rig.console.WriteChar('z');
  // The z in the last cell scrolls the screen by one: "top" is lost, "second" goes from row 2 to
  // row 1, and the z itself ends up on row 24. The new bottom row is bright because SetBright came
  // before the scroll.
  EXPECT_EQ(rig.Row(1), fakes::FullRow("second"));
  EXPECT_EQ(rig.Row(24), fakes::FullRow(std::string(79, ' ') + "z"));
  EXPECT_EQ(rig.Row(25), fakes::FullRow(""));
  EXPECT_EQ(rig.At(1, 25).attribute, 0x0F);
}

TEST(Console, ClearToEndOfLineKeepsCursorAndUsesAttribute) {
  TerminalRig rig;
  rig.console.ClearScreen();
  rig.console.MoveCursor(1, 25);
  rig.console.WriteText("abcdef");
  rig.console.MoveCursor(3, 25);
  rig.console.SetBright();
  rig.console.ClearToEndOfLine();
  // Clearing from column 3 leaves "ab", with b still in the old attribute. On the bottom row this
  // also shows that blanking up to column 80 does not scroll.
  EXPECT_EQ(rig.Row(25), fakes::FullRow("ab"));
  EXPECT_EQ(rig.At(3, 25).attribute, 0x0F);
  EXPECT_EQ(rig.At(2, 25).attribute, 0x07);
  EXPECT_EQ(rig.console.CursorColumn(), 3);
  EXPECT_EQ(rig.console.CursorRow(), 25);
}

TEST(Console, WriteNumberPadsToWidth) {
  // The width is a minimum and counts the sign: -7 gets four blanks, while 1234567 is wider than 6
  // and is written whole. The smallest value is a difference because 2147483648 does not fit an
  // int.
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {0, "     0"}, {42, "    42"}, {-7, "    -7"}, {1234567, "1234567"}, {-2147483647 - 1, "-2147483648"}};
  for (const auto& [value, text] : cases) {
    TerminalRig rig;
    rig.console.ClearScreen();
    rig.console.WriteNumber(value, 6);
    EXPECT_EQ(rig.Row(1), fakes::FullRow(text)) << value;
  }
}

TEST(Console, DimAndBrightChangeOnlyLaterText) {
  TerminalRig rig;
  rig.console.Start();
  rig.console.ClearScreen();
  rig.console.SetBright();
  rig.console.WriteChar('B');
  rig.console.SetDim();
  rig.console.WriteChar('d');
  EXPECT_EQ(rig.At(1, 1).attribute, 0x0F);
  EXPECT_EQ(rig.At(2, 1).attribute, 0x07);
}

TEST(Console, StartTakesAttributeUnderCursorWithoutBlink) {
  TerminalRig rig;
  rig.screen.cells[0][0].attribute = 0x9E;
  rig.console.Start();
  // Bit 7 is the blink bit: 0x9E without it is 0x1E, with both colours kept.
  EXPECT_EQ(rig.console.Attribute(), 0x1E);
}

TEST(Console, ExtendedKeyGivesZeroThenScanCode) {
  TerminalRig rig;
  rig.device.TypeExtended(0x48);
  EXPECT_TRUE(rig.console.KeyPressed());
  EXPECT_EQ(rig.console.ReadKey(), 0);
  // The scan code of the same key is still waiting, so a caller that reads 0 must read once more.
  EXPECT_TRUE(rig.console.KeyPressed());
  EXPECT_EQ(rig.console.ReadKey(), 0x48);
  EXPECT_FALSE(rig.console.KeyPressed());
}

TEST(Console, BreakCheckEndsWithCaretCOnlyWhileOn) {
  TerminalRig rig;
  rig.console.ClearScreen();
  rig.device.Type(0x03);
  rig.console.ReadKey();
  // Nothing has switched the check on, so it is on from the start. ReadKey itself echoes ^C, moves
  // to the next row and records the stop.
  EXPECT_EQ(rig.stop.Reason(), common::StopReason::Break);
  EXPECT_EQ(rig.stop.ExitCode(), 255);
  EXPECT_EQ(rig.Row(1), fakes::FullRow("^C"));
  EXPECT_EQ(rig.console.CursorRow(), 2);

  // Clears the recorded Break, so that the second half starts with no stop pending.
  rig.stop = common::Stop{};
  rig.console.SetBreakCheck(false);
  rig.device.Type(0x03);
  EXPECT_EQ(rig.console.ReadKey(), 0x03);
}

TEST(Console, TextBeforeTheFirstFullScreenOperationIsAStream) {
  TerminalRig rig;
  rig.console.WriteText("ab\r\n");
  EXPECT_EQ(rig.device.takeOvers, 0);
  rig.console.ClearScreen();
  rig.console.WriteText("cd");
  // Still one take-over after more text: the screen is taken once, and "cd" no longer reaches the
  // teletype.
  EXPECT_EQ(rig.device.takeOvers, 1);
  EXPECT_EQ(std::string(rig.device.teletype.begin(), rig.device.teletype.end()), "ab\r\n");
}

}  // namespace
