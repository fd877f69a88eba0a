/*
 * Checks the text lines that the protocol trace writes for bytes received and sent and for modem
 * line changes. The trace follows the command table: after DC1 it names the code, then the
 * arguments listed for it. A recording sink with a fake clock makes the time stamps predictable.
 */
#include <gtest/gtest.h>

#include "serial/ProtocolTrace.h"
#include "tests/fakes/TerminalRig.h"

namespace {

class RecordingSink : public platform::TraceSink {
 public:
  // Each call moves on by 1500 microseconds, so the first line reads 1234.567 in milliseconds and
  // a second clock call per line would shift all later stamps.
  std::uint64_t MicrosecondsSinceStart() override { return clock += 1500; }
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
  std::uint64_t clock = 1233067;
  std::vector<std::string> lines;
};

TEST(ProtocolTrace, NamesCommandsAndTheirArgumentsFromTheTable) {
  fakes::TerminalRig rig;
  RecordingSink sink;
  serial::ProtocolTrace trace(sink);
  rig.link.SetTrace(&trace);
  rig.console.ClearScreen();
  // The reply 79, 24 appears as 4F and 18, the latter without a name, and 99 has no command, so
  // 0x0D after it is plain CR again.
  rig.Play({0x11, 10, 5, 3, 'A', 0x11, 0, 0x11, 99, 0x0D});
  const std::vector<std::string> expected = {
      "1234.567 <- 11 DC1",       "1236.067 <- 0A SetCursor", "1237.567 <- 05 col", "1239.067 <- 03 row",
      "1240.567 <- 41 'A'",       "1242.067 <- 11 DC1",       "1243.567 <- 00 ScreenSize",
      "1245.067 -> 4F 'O'",       "1246.567 -> 18",           "1248.067 <- 11 DC1",
      "1249.567 <- 63 (none)",    "1251.067 <- 0D CR",
  };
  EXPECT_EQ(sink.lines, expected);
}

TEST(ProtocolTrace, StarredArgumentCoversTheRest) {
  fakes::TerminalRig rig;
  RecordingSink sink;
  serial::ProtocolTrace trace(sink);
  rig.link.SetTrace(&trace);
  // The handler reads three bytes: the first is the slot, and the starred name covers the other
  // two. Once it returns, 0x11 is DC1 again.
  rig.commands.Serve(common::CommandCode::WriteBlock, "WriteBlock", "slot data*", [&] {
    for (int i = 0; i < 3; ++i) rig.link.ReceiveByte();
  });
  rig.Play({0x11, 4, 1, 2, 3, 0x11});
  ASSERT_EQ(sink.lines.size(), 6u);
  // The time stamp and its blank take 9 characters, as in "1234.567 ".
  EXPECT_EQ(sink.lines[1].substr(9), "<- 04 WriteBlock");
  EXPECT_EQ(sink.lines[2].substr(9), "<- 01 slot");
  EXPECT_EQ(sink.lines[4].substr(9), "<- 03 data");
  EXPECT_EQ(sink.lines[5].substr(9), "<- 11 DC1");
}

TEST(ProtocolTrace, ModemLineChangesStandBetweenTheBytes) {
  RecordingSink sink;
  serial::ProtocolTrace trace(sink);
  trace.Received(0x41);
  // 3 means both lines on and 0 both off.
  trace.ModemLines(0x03);
  trace.ModemLines(0x00);
  trace.Sent(0x42);
  const std::vector<std::string> expected = {"1234.567 <- 41 'A'", "1236.067 == DTR an, RTS an",
                                             "1237.567 == DTR aus, RTS aus", "1239.067 -> 42 'B'"};
  EXPECT_EQ(sink.lines, expected);
}

}  // namespace
