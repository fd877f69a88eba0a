/*
 * Checks how DosConsole turns bytes into cursor moves, cells and beeps, and how it hands out typed
 * keys. Each test lays a DosConsole over the console of a fresh TerminalRig, feeds it through Put
 * or queues keys on the fake device, then inspects the cursor, the rows or the device. The
 * scripted UART sends nothing here.
 */
#include <gtest/gtest.h>

#include "terminal/DosConsole.h"
#include "tests/fakes/TerminalRig.h"

namespace {

using fakes::FullRow;

struct TabCase {
  std::uint8_t fromColumn;
  std::uint8_t toColumn;
  std::uint8_t toRow;
};

class DosConsoleTab : public testing::TestWithParam<TabCase> {};

// DOS console output puts blanks up to the next multiple of 8 columns.
TEST_P(DosConsoleTab, MovesWithBlanksToTheNextTabStop) {
  fakes::TerminalRig rig;
  terminal::DosConsole con{rig.console};
  rig.console.ClearScreen();
  rig.console.MoveCursor(1, 3);
  // Text under the tab's path, so blanks written by the tab differ from cells it merely skipped.
  for (int column = 1; column < 80; ++column) rig.console.WriteChar('x');
  rig.console.MoveCursor(GetParam().fromColumn, 3);
  con.Put(0x09);
  EXPECT_EQ(rig.console.CursorColumn(), GetParam().toColumn);
  EXPECT_EQ(rig.console.CursorRow(), GetParam().toRow);
  // A tab that wraps must blank the rest of its row: from column 73 the loop checks 73 to 80, from
  // column 5 only 5 to 8.
  for (int column = GetParam().fromColumn; column < (GetParam().toRow == 3 ? GetParam().toColumn : 81); ++column) {
    EXPECT_EQ(rig.At(column, 3).character, ' ') << column;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DosConsoleTab,
                         testing::Values(TabCase{1, 9, 3}, TabCase{5, 9, 3}, TabCase{8, 9, 3}, TabCase{9, 17, 3},
                                         TabCase{72, 73, 3}, TabCase{73, 1, 4}, TabCase{80, 1, 4}));

TEST(DosConsole, WritesAsTheConsoleAndBeepsOnBel) {
  fakes::TerminalRig rig;
  terminal::DosConsole con{rig.console};
  rig.console.ClearScreen();
  // 0x08 only steps back, so 'c' replaces 'b' and the row reads "ac".
  for (std::uint8_t byte : std::vector<std::uint8_t>{'a', 'b', 0x08, 'c', 0x07, 0x0D, 0x0A, 0xDB}) con.Put(byte);
  EXPECT_EQ(rig.Row(1), FullRow("ac"));
  EXPECT_EQ(rig.Row(2), FullRow("\xDB"));
  EXPECT_EQ(rig.device.beeps, 1);
  EXPECT_TRUE(rig.device.tones.empty());
}

TEST(DosConsole, GetKeyGivesCharactersAndExtendedKeysAsZeroThenScanCode) {
  fakes::TerminalRig rig;
  terminal::DosConsole con{rig.console};
  rig.console.SetBreakCheck(false);
  rig.device.Type('q');
  rig.device.TypeExtended(72);
  EXPECT_EQ(con.GetKey(), 'q');
  // One extended key takes two calls: the first gives 0, the next its scan code.
  EXPECT_EQ(con.GetKey(), 0);
  EXPECT_EQ(con.GetKey(), 72);
}

}  // namespace
