/*
 * Runs the serial link against a scripted UART that logs port accesses, interrupt switches and
 * shift-state reads in one ordered list. Bytes queued with Send, often from the OnTransmit
 * callback, play the remote side, and Pending tells how many were left unread. Several tests
 * compare the log entry by entry, because the order of the accesses matters as much as the values.
 * The rig's stop object is shared with the link: a test either sets it beforehand or reads from it
 * why a wait ended.
 */
#include <gtest/gtest.h>

#include "tests/fakes/TerminalRig.h"

namespace {

using fakes::ScriptedUart;
using Op = ScriptedUart::Op;
using namespace platform::uart8250;

// Offsets from this port follow the 8250 layout: +0 data, +1 interrupt enable, +3 line control, +4
// modem control, +5 line status. While bit 7 of line control is set, +0 and +1 hold the baud rate
// divisor instead.
constexpr std::uint16_t Base = 0x3F8;

TEST(Connect, ProgramsTheUartThenAnswersOnFirstCarriageReturn) {
  fakes::TerminalRig rig;
  rig.uart.OnTransmit([&](std::uint8_t b) {
    if (b == 0x0D) rig.uart.Send({0x0D});
  });
  EXPECT_TRUE(rig.link.Connect());
  // Writing 0x80 to line control opens the divisor latch, so 6 and 0 go into the divisor: 115200 /
  // 6 = 19200 baud. Writing 0x03 then closes the latch, which is why the second write to Base + 1
  // reaches the interrupt enable register.
  const std::vector<ScriptedUart::Access> setup = {
      {Op::DisableInterrupts},        {Op::Out, Base + 3, 0x00}, {Op::In, Base + 0, 0},
      {Op::In, Base + 0, 0},          {Op::Out, Base + 3, 0x80}, {Op::Out, Base + 0, 6},
      {Op::Out, Base + 1, 0},         {Op::Out, Base + 3, 0x03}, {Op::Out, Base + 1, 0x00},
      {Op::Out, Base + 4, 0x03},      {Op::Out, Base + 0, 0x0D},
  };
  const auto& log = rig.uart.Accesses();
  ASSERT_GE(log.size(), setup.size());
  EXPECT_EQ(std::vector(log.begin(), log.begin() + setup.size()), setup);
  EXPECT_EQ(rig.uart.Transmitted(), std::vector<std::uint8_t>{0x0D});
  EXPECT_EQ(log[log.size() - 2], (ScriptedUart::Access{Op::Out, Base + 4, 0x00}));
  EXPECT_EQ(log.back().op, Op::EnableInterrupts);
}

// Each of the eight attempts sends one carriage return and uses up its full number of polls. The
// count is exact, so even one additional status read per attempt would fail the test.
TEST(Connect, SilentLineGetsExactlyEightCarriageReturns) {
  fakes::TerminalRig rig;
  EXPECT_FALSE(rig.link.Connect());
  EXPECT_EQ(rig.uart.Transmitted(), std::vector<std::uint8_t>(8, 0x0D));
  int statusReads = 0;
  for (const auto& access : rig.uart.Accesses()) statusReads += access.op == Op::In && access.port == Base + 5;
  EXPECT_EQ(statusReads, 8 * serial::SerialLink::PollsPerAttempt);
}

TEST(Connect, OtherFirstAnswerFailsAfterOneAttempt) {
  fakes::TerminalRig rig;
  // The carriage return queued behind the 'A' would be a valid answer, so a link that read on past
  // the wrong byte would connect.
  rig.uart.OnTransmit([&](std::uint8_t) { rig.uart.Send({'A', 0x0D}); });
  EXPECT_FALSE(rig.link.Connect());
  EXPECT_EQ(rig.uart.Transmitted().size(), 1u);
  EXPECT_EQ(rig.uart.Pending(), 1u);  // only the first byte is read
}

TEST(Connect, UsesDivisorHighByteAndLeavesKeysAlone) {
  fakes::TerminalRig rig;
  // The two halves differ, so swapped bytes would show: 0x02 goes to Base + 0 and 0x01 to Base +
  // 1. Indexes 5 and 6 below are the places of the divisor writes in the setup sequence of the
  // first test.
  rig.settings.divisor = 0x0102;
  rig.device.Type('x');
  rig.uart.OnTransmit([&](std::uint8_t) { rig.uart.Send({0x0D}); });
  EXPECT_TRUE(rig.link.Connect());
  EXPECT_EQ(rig.device.KeysLeft(), 1u);  // discarding them is the start-up's business
  const auto& log = rig.uart.Accesses();
  EXPECT_EQ(log[5], (ScriptedUart::Access{Op::Out, Base + 0, 0x02}));
  EXPECT_EQ(log[6], (ScriptedUart::Access{Op::Out, Base + 1, 0x01}));
}

TEST(ReceiveByte, RaisesLinesOnlyAroundTheExchangeAndTestsChordFirst) {
  fakes::TerminalRig rig;
  rig.uart.Send({0x41});
  EXPECT_EQ(rig.link.ReceiveByte(), 0x41);
  // Status 0x21 is data ready (0x01) plus holding register empty (0x20). The shift state is read
  // before it, so a held chord wins over a waiting byte.
  const std::vector<ScriptedUart::Access> expected = {
      {Op::DisableInterrupts},     {Op::Out, Base + 4, 0x03}, {Op::ShiftState, 0, 0},
      {Op::In, Base + 5, 0x21},    {Op::In, Base + 0, 0x41},  {Op::Out, Base + 4, 0x00},
      {Op::EnableInterrupts},
  };
  EXPECT_EQ(rig.uart.Accesses(), expected);
}

TEST(ReceiveByte, LateByteArrivingWhileLinesAreDownIsNotLost) {
  fakes::TerminalRig rig;
  // Connect takes the first carriage return and lowers the lines with the second still unread.
  // ReceiveByte must therefore not drain the receiver the way Connect does when it starts.
  rig.uart.OnTransmit([&](std::uint8_t) { rig.uart.Send({0x0D, 0x0D}); });
  EXPECT_TRUE(rig.link.Connect());
  EXPECT_EQ(rig.link.ReceiveByte(), 0x0D);
}

struct ChordCase {
  std::uint8_t shiftState;
  bool ends;
};

class AbortChord : public testing::TestWithParam<ChordCase> {};

TEST_P(AbortChord, EndsTheWaitEvenWithAByteWaiting) {
  fakes::TerminalRig rig;
  rig.uart.Send({0x41});
  rig.uart.SetShiftState(GetParam().shiftState);
  // A return value of 0x00 alone doesn't tell an aborted wait from a received zero; the stop
  // reason does. The waiting 0x41 stays in the UART when the chord ends the wait.
  EXPECT_EQ(rig.link.ReceiveByte(), GetParam().ends ? 0x00 : 0x41);
  EXPECT_EQ(rig.stop.Reason(), GetParam().ends ? common::StopReason::AbortChord : common::StopReason::None);
  EXPECT_EQ(rig.stop.ExitCode(), 0);
  EXPECT_EQ(rig.uart.Pending(), GetParam().ends ? 1u : 0u);
}

// The chord needs all three low bits, whatever the others are: 0xF7 & 0x07 is 0x07 and ends the
// wait, while 0x05 lacks bit 1 and does not.
INSTANTIATE_TEST_SUITE_P(ShiftStates, AbortChord,
                         testing::Values(ChordCase{0x07, true}, ChordCase{0x0F, true},  // Alt too
                                         ChordCase{0xF7, true}, ChordCase{0x05, false},
                                         ChordCase{0x06, false}, ChordCase{0x03, false},
                                         ChordCase{0x04, false}));

TEST(ReceiveByte, ChordDuringSilentWaitEndsIt) {
  fakes::TerminalRig rig;
  // The chord appears only once the wait is under way, so looking at the shift state once before
  // polling would not be enough.
  rig.uart.HoldChordAfterSilentReads(5000);
  rig.link.ReceiveByte();
  EXPECT_EQ(rig.stop.Reason(), common::StopReason::AbortChord);
  EXPECT_EQ(rig.stop.ExitCode(), 0);
}

TEST(Stopped, NothingCrossesTheLineAnyMore) {
  fakes::TerminalRig rig;
  rig.uart.Send({0x41});
  rig.stop.Signal(15);
  EXPECT_EQ(rig.link.ReceiveByte(), 0x00);
  rig.link.SendByte(0x99);
  // An empty log means that the stop is checked before interrupts are disabled or a line is
  // raised.
  EXPECT_TRUE(rig.uart.Accesses().empty());
  EXPECT_EQ(rig.uart.Pending(), 1u);
}

// The wait for status bit 0x20 comes after the write, not before it, so each send leaves the
// holding register empty for the next one.
TEST(SendByte, WritesAtOnceThenWaitsForHoldingRegister) {
  fakes::TerminalRig rig;
  rig.link.SendByte(0x99);
  const std::vector<ScriptedUart::Access> expected = {
      {Op::DisableInterrupts},  {Op::Out, Base + 4, 0x03}, {Op::Out, Base + 0, 0x99},
      {Op::In, Base + 5, 0x20}, {Op::Out, Base + 4, 0x00}, {Op::EnableInterrupts},
  };
  EXPECT_EQ(rig.uart.Accesses(), expected);
}

// The sent count includes the length byte: 100 characters are cut to 80, which makes 81 bytes.
struct StringCase {
  std::size_t length;
  std::size_t sent;
};

class SendString : public testing::TestWithParam<StringCase> {};

TEST_P(SendString, SendsLengthThenAtMostEightyBytes) {
  fakes::TerminalRig rig;
  std::string text(GetParam().length, 'q');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('0' + i % 10);
  rig.link.SendString(common::CountedString<255>{text});
  const auto& sent = rig.uart.Transmitted();
  ASSERT_EQ(sent.size(), GetParam().sent);
  EXPECT_EQ(sent[0], GetParam().sent - 1);
  EXPECT_EQ(std::string(sent.begin() + 1, sent.end()), text.substr(0, GetParam().sent - 1));
  int raises = 0;
  // The port is not compared, so this works only while no data byte is 0x03. Lengths 0 and 80 and
  // the digits 0x30 to 0x39 meet that; a case of length 3 would count one too many.
  for (const auto& access : rig.uart.Accesses()) raises += access.op == Op::Out && access.value == 0x03;
  EXPECT_EQ(static_cast<std::size_t>(raises), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Lengths, SendString,
                         testing::Values(StringCase{0, 1}, StringCase{80, 81}, StringCase{100, 81}));

}  // namespace
