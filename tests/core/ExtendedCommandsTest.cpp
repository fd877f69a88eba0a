/*
 * Plays byte streams from the remote side into the terminal and checks the commands that DC1
 * (0x11) introduces. The byte after DC1 selects the command, its handler takes the arguments it
 * needs, and what follows is shown as text or read as the next command. The tests therefore put a
 * letter behind a command: if it appears in row 1, the command took no byte too many.
 */
#include <gtest/gtest.h>

#include "tests/fakes/TerminalRig.h"

namespace {

using fakes::FullRow;
using fakes::TerminalRig;

struct CommandCase {
  const char* name;
  std::vector<std::uint8_t> stream;  // after DC1
  std::vector<std::uint8_t> reply;
  std::string row1;  // what the following bytes show
};

class Dispatch : public testing::TestWithParam<CommandCase> {};

TEST_P(Dispatch, RepliesTakesItsArgumentsAndShowsTheRest) {
  TerminalRig rig;
  rig.console.ClearScreen();
  std::vector<std::uint8_t> stream = {0x11};
  stream.insert(stream.end(), GetParam().stream.begin(), GetParam().stream.end());
  rig.Play(stream);
  EXPECT_EQ(rig.uart.Transmitted(), GetParam().reply);
  EXPECT_EQ(rig.Row(1), FullRow(GetParam().row1));
}

// ScreenSize answers with the highest column and row counted from zero, hence 79 and 24. SetCursor
// with 2, 0 leaves two blanks before the A. After the unknown code 200 the next 0x11 must start a
// new command; had 200 taken an argument, the reply 79, 24 would be missing.
INSTANTIATE_TEST_SUITE_P(Table, Dispatch,
                         testing::Values(CommandCase{"ScreenSize", {0, 'A'}, {79, 24}, "A"},
                                         CommandCase{"SetCursor", {10, 2, 0, 'A'}, {}, "  A"},
                                         CommandCase{"DimText", {13, 'A'}, {}, "A"},
                                         CommandCase{"BrightText", {14, 'A'}, {}, "A"},
                                         CommandCase{"Unknown15", {15, 'A'}, {}, "A"},
                                         CommandCase{"Unknown255", {255, 'A'}, {}, "A"},
                                         CommandCase{"UnknownTakesNoArgument", {200, 0x11, 0, 'B'}, {79, 24}, "B"}),
                         [](const auto& p) { return p.param.name; });

// A plain TEST can share the fixture's name because the parameterized suite is registered as
// Table/Dispatch.
TEST(Dispatch, QuitEndsTheLoopAtOnce) {
  TerminalRig rig;
  EXPECT_EQ(rig.Play({0x11, 11, 'A'}), TerminalRig::LoopEnded);
  // The A stays unread in the receiver, so no byte after the quit command is consumed.
  EXPECT_EQ(rig.uart.Pending(), 1u);
}

// The printer, file and selection commands are served by their own tables;
// a terminal without them gives their codes no meaning and takes no argument.
TEST(Dispatch, CodesServedElsewhereTakeNoArgumentsUntilServed) {
  // Codes 0, 10, 11, 13 and 14 are left out because the terminal serves them itself.
  for (std::uint8_t code : std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) {
    TerminalRig rig;
    rig.console.ClearScreen();
    EXPECT_EQ(rig.commands.Find(code), nullptr) << int{code};
    rig.Play({0x11, code, 'A'});
    EXPECT_EQ(rig.Row(1), FullRow("A")) << int{code};
    EXPECT_TRUE(rig.uart.Transmitted().empty());
  }
}

struct CursorCase {
  std::uint8_t column, row;
  std::uint8_t expectColumn, expectRow;
};

class SetCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(SetCursor, CountsFromZeroAndIgnoresPositionsOffScreen) {
  TerminalRig rig;
  rig.console.ClearScreen();
  rig.console.MoveCursor(7, 7);
  rig.Play({0x11, 10, GetParam().column, GetParam().row});
  EXPECT_EQ(rig.console.CursorColumn(), GetParam().expectColumn);
  EXPECT_EQ(rig.console.CursorRow(), GetParam().expectRow);
}

// The arguments count from 0 and the console from 1, so 79,24 becomes 80,25. Column 80 or row 25
// is one too far, and the cursor stays at 7,7.
INSTANTIATE_TEST_SUITE_P(Table, SetCursor,
                         testing::Values(CursorCase{0, 0, 1, 1}, CursorCase{79, 24, 80, 25}, CursorCase{80, 5, 7, 7},
                                         CursorCase{5, 25, 7, 7}, CursorCase{255, 255, 7, 7}));

TEST(DimBright, TextAndClearedBlanksTakeTheAttribute) {
  TerminalRig rig;
  rig.console.ClearScreen();
  rig.Play({0x11, 13, 'd', 0x11, 14, 'b'});
  EXPECT_EQ(rig.At(1, 1).attribute, 0x07);
  EXPECT_EQ(rig.At(2, 1).attribute, 0x0F);
  rig.Play({0x11, 13, 0x0C});
  // The form feed 0x0C clears the whole screen in the attribute last chosen, so the far corner
  // shows it without any text written there.
  EXPECT_EQ(rig.At(80, 25).attribute, 0x07);
  rig.Play({0x11, 14, 0x0C});
  EXPECT_EQ(rig.At(80, 25).attribute, 0x0F);
  EXPECT_EQ(rig.At(1, 1).character, ' ');
}

}  // namespace
