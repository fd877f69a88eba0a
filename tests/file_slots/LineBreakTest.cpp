// A break on the line (the device went away and came back) in the middle of
// a command: the command is dropped whole and the byte loop begins afresh
// with the bytes after the break.
#include <gtest/gtest.h>

#include "tests/file_slots/FileSlotRig.h"

namespace {

using fakes::FileSlotRig;
using fakes::FullRow;
using fakes::Pattern;
using Bytes = std::vector<std::uint8_t>;

Bytes Repeat(std::size_t n, std::uint8_t byte) { return Bytes(n, byte); }
Bytes Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct BreakCase {
  const char* name;
  Bytes beforeBreak;  // from DC1 on: the command as far as it came
  std::size_t sentBeforeBreak;  // bytes of a reply that left before the break
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class BrokenLine : public testing::TestWithParam<BreakCase> {};

// Slot 0 holds DATA.BIN (1024 bytes), slot 1 is closed; the last status is
// 100 from a short read. After the break the remote system writes 'Z' and asks
// for the status: the screen shows only 'Z', the status is still 100, and no
// file changed or appeared.
TEST_P(BrokenLine, ActsOnNothingAndTheBytesAfterTheBreakAreNewCommands) {
  const BreakCase& c = GetParam();
  FileSlotRig f;
  f.PutFile("DATA.BIN", Pattern(1024));
  ASSERT_EQ(f.Open(0, "DATA.BIN"), 0);
  f.Read(0, 7);
  ASSERT_EQ(f.slots.Status(), 100);
  f.rig.console.ClearScreen();

  f.rig.uart.ClearRecords();
  f.rig.uart.Send(c.beforeBreak);
  f.rig.uart.SendBreak();
  f.rig.Play({'Z', 0x11, 9});
  ASSERT_EQ(f.rig.uart.Transmitted().size(), c.sentBeforeBreak + 1);
  EXPECT_EQ(f.rig.uart.Transmitted().back(), 100) << "the status the cut command found";
  EXPECT_EQ(f.rig.Row(1), FullRow("Z"));
  EXPECT_EQ(f.rig.uart.Pending(), 0u);
  EXPECT_FALSE(f.rig.link.Broken());

  ASSERT_EQ(f.Close(0), 0) << "slot 0 is still open";
  EXPECT_EQ(f.FileBytes("DATA.BIN"), Pattern(1024));
  EXPECT_FALSE(f.Exists("NEU.TXT"));
  EXPECT_EQ(f.Close(1), 103);
}

Bytes WriteHead() { return {0x11, 4, 0, 0, 0}; }
Bytes ReadCommand() { return {0x11, 3, 0, 0, 1}; }

INSTANTIATE_TEST_SUITE_P(
    Commands, BrokenLine,
    testing::Values(BreakCase{"BeforeTheCommandByte", {0x11}, 0},
                    BreakCase{"WriteBlockInItsData", Join(WriteHead(), Repeat(300, 'D')), 0},
                    BreakCase{"WriteBlockBeforeItsLastByte", Join(WriteHead(), Repeat(511, 'D')), 0},
                    BreakCase{"ReadBlockInItsBlockNumber", {0x11, 3, 0, 0}, 0},
                    BreakCase{"ReadBlockWhileItsReplyLeaves", ReadCommand(), 1},
                    BreakCase{"OpenFileInTheName", {0x11, 5, 0, 7, 'N', 'E', 'U'}, 0},
                    BreakCase{"CreateFileInTheName", {0x11, 6, 1, 7, 'N', 'E', 'U', '.', 'T', 'X'}, 0},
                    BreakCase{"CreateFileBeforeTheName", {0x11, 6, 1}, 0},
                    BreakCase{"CloseFileBeforeTheSlot", {0x11, 7}, 0},
                    BreakCase{"EraseFileBeforeTheSlot", {0x11, 8}, 0},
                    BreakCase{"SetCursorInItsArguments", {0x11, 10, 40}, 0}),
    [](const testing::TestParamInfo<BreakCase>& param) { return std::string(param.param.name); });

// The letter a cursor key still owed is the cut session's; the keys typed
// meanwhile are the user's and come next.
TEST(LineBreak, ClearsThePendingLetterAndKeepsTheTypedKeys) {
  FileSlotRig f;
  f.rig.device.TypeExtended(0x47);  // Home: DC1 now, 'S' on the next request
  f.rig.device.Type('k');
  f.rig.uart.Send({0x13});
  f.rig.uart.SendBreak();
  f.rig.Play({0x13, 0x13});
  EXPECT_EQ(f.rig.uart.Transmitted(), (Bytes{0x11, 'k'}));
}

// A break while the loop waits between commands cuts nothing: the next
// command is served whole.
TEST(LineBreak, BetweenCommandsLosesNothing) {
  FileSlotRig f;
  f.rig.uart.SendBreak();
  Bytes command = Join({0x11, 6, 2, 7, 'N', 'E', 'U', '.', 'T', 'X', 'T'}, {0x11, 9});
  f.rig.Play(command);
  EXPECT_EQ(f.rig.uart.Transmitted(), Bytes{0});
  EXPECT_TRUE(f.Exists("NEU.TXT"));
}

}  // namespace
