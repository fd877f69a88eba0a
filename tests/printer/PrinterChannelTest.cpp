/*
 * Plays scripted serial bytes through a whole terminal session into the printer channel, which
 * calls a fake DOS that records what it is asked. Most tests open the printer or let the open
 * fail, clear the record, play a stream, then compare the recorded calls, the first screen row and
 * the bytes sent back. Errors planted in the fake must be in place before the call they are meant
 * to hit.
 */
#include <gtest/gtest.h>

#include "common/ControlCodes.h"
#include "platform/TextScreen.h"
#include "serial/PortSettings.h"
#include "serial/SerialLink.h"
#include "terminal/Console.h"
#include "terminal/ExtendedCommands.h"
#include "terminal/KeyboardForwarding.h"
#include "terminal/PrinterChannel.h"
#include "terminal/Terminal.h"
#include "tests/fakes/FakeConsoleDevice.h"
#include "tests/fakes/FakePrinterDos.h"
#include "tests/fakes/ScriptedUart.h"

namespace {

using fakes::FakePrinterDos;
using Op = FakePrinterDos::Op;
using Bytes = std::vector<std::uint8_t>;

using common::ascii::Dc1;

// The terminal wired as zebterm wires it, with the printer on a fake DOS.
struct PrinterRig {
  // Members are initialised in this order from the ones above them, so stop comes first and
  // terminal, which takes nearly all the others, last.
  common::Stop stop;
  platform::TextScreen screen;
  fakes::FakeConsoleDevice device{stop};
  fakes::ScriptedUart uart{stop};
  serial::PortSettings settings;
  terminal::Console console{screen, device, stop};
  serial::SerialLink link{uart, settings, stop};
  terminal::ExtendedCommands commands{link, console};
  terminal::KeyboardForwarding keyboard{link, console};
  FakePrinterDos dos;
  terminal::PrinterChannel printer{dos, link};
  std::function<void()> beforeOpen;
  terminal::Terminal terminal{{console, link, settings, commands, keyboard, stop, [this] {
                                 if (beforeOpen) beforeOpen();
                                 printer.OpenPrinter();
                               }}};

  PrinterRig() { printer.ServeOn(commands); }

  void Play(const Bytes& bytes) {
    console.ClearScreen();
    uart.Send(bytes);
    console.SetBreakCheck(false);
    terminal.RunTerminal();
    // Shows that the run ended because the script was empty, not because something in the stream
    // stopped the terminal early.
    EXPECT_EQ(stop.ExitCode(), fakes::ScriptedUart::ScriptUsedUp);
    stop = common::Stop{};  // the script ran dry; the rig plays on
  }
  std::string Row1() const {
    std::string text;
    for (const platform::Cell& cell : screen.cells[0]) text.push_back(static_cast<char>(cell.character));
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST(PrinterStartup, OpensAfterTheConsoleStartsAndBeforeThePortSettingsAreRead) {
  PrinterRig rig;
  // Cursor positions count from 1, cells from 0. Finding this planted attribute in the console
  // inside the hook shows that the console had started by then.
  rig.screen.cells[rig.screen.cursorRow - 1][rig.screen.cursorColumn - 1].attribute = 0x1E;
  // Both variables start at a value that fails, so the test cannot pass if the hook is never
  // called.
  std::uint8_t attributeAtOpen = 0;
  bool portMessageShownAtOpen = true;
  rig.beforeOpen = [&] {
    attributeAtOpen = rig.console.Attribute();
    portMessageShownAtOpen = !rig.device.teletype.empty();
  };
  EXPECT_EQ(rig.terminal.Run("7"), 0);  // a parameter the port settings refuse, ending the program
  EXPECT_EQ(attributeAtOpen, 0x1E);
  EXPECT_FALSE(portMessageShownAtOpen);
  EXPECT_FALSE(rig.device.teletype.empty());
  ASSERT_EQ(rig.dos.Ops(), (std::vector<Op>{Op::Create, Op::GetDeviceInfo, Op::SetDeviceInfo}));
  EXPECT_EQ(rig.dos.calls[0].name, "LPT1");
  EXPECT_EQ(rig.dos.calls[1].handle, 5);
  EXPECT_EQ(rig.dos.calls[2].handle, 5);
  EXPECT_EQ(rig.dos.calls[2].value, 0x00E0);  // 0x80C0 with raw mode, upper byte cleared
  EXPECT_TRUE(rig.printer.IsOpen());
}

TEST(PrinterStartup, RawModeIsSetEvenWhenTheDeviceInfoCannotBeRead) {
  PrinterRig rig;
  // The value written back follows the usual rule: 0xFFFF already has the raw bit 0x20, and
  // clearing the upper byte leaves 0x00FF.
  rig.dos.deviceInfo = 0xFFFF;
  rig.printer.OpenPrinter();
  ASSERT_EQ(rig.dos.calls.size(), 3u);
  EXPECT_EQ(rig.dos.calls[2].value, 0x00FF);
}

TEST(PrintByte, EveryByteValueGoesOutUnchangedInOneWriteAndNothingIsSentBack) {
  PrinterRig rig;
  rig.printer.OpenPrinter();
  rig.dos.calls.clear();
  // Several of these would act on the terminal if read as input: 0x07 sounds, 0x0C clears the
  // screen and Dc1 opens a command. As arguments they must pass as plain data.
  const Bytes printed = {0x00, 0x0D, 0x1A, 0xFF, Dc1, 0x0E, 0x0C, 0x07};
  Bytes stream;
  for (std::uint8_t byte : printed) stream.insert(stream.end(), {Dc1, 1, byte});
  stream.push_back('A');
  rig.Play(stream);
  std::vector<Bytes> expected;
  for (std::uint8_t byte : printed) expected.push_back({byte});
  EXPECT_EQ(rig.dos.Writes(), expected);
  EXPECT_EQ(rig.dos.calls.size(), printed.size());
  for (const auto& call : rig.dos.calls) EXPECT_EQ(call.handle, 5);
  EXPECT_TRUE(rig.uart.Transmitted().empty());
  EXPECT_EQ(rig.Row1(), "A");
  EXPECT_TRUE(rig.device.tones.empty());
}

TEST(PrintByte, FailingWritesAreDroppedAndTouchNothingElse) {
  PrinterRig rig;
  rig.printer.OpenPrinter();
  rig.dos.calls.clear();
  rig.dos.writeError = platform::PaperOut;
  // Failed writes must not upset the parser: A and B still reach the screen, and the closing Dc1,
  // 0 still gets the screen size, last column 79 and last row 24.
  rig.Play({Dc1, 1, 'x', 'A', Dc1, 1, 'y', 'B', Dc1, 0});
  EXPECT_EQ(rig.dos.Ops(), (std::vector<Op>{Op::Write, Op::Write}));
  EXPECT_EQ(rig.dos.Writes(), (std::vector<Bytes>{{'x'}, {'y'}}));
  EXPECT_EQ(rig.Row1(), "AB");
  EXPECT_EQ(rig.uart.Transmitted(), (Bytes{79, 24}));  // the next command answers as usual
  EXPECT_TRUE(rig.printer.IsOpen());
}

TEST(PrinterReopen, AfterAFailedStartupOpenThePrinterComesBack) {
  PrinterRig rig;
  rig.dos.createErrors = {platform::NotReady};
  rig.printer.OpenPrinter();
  EXPECT_FALSE(rig.printer.IsOpen());
  EXPECT_EQ(rig.dos.Ops(), (std::vector<Op>{Op::Create}));
  rig.dos.calls.clear();

  // x arrives while no handle is open and is dropped without a DOS call; y follows the reopen,
  // whose Create finds no planted error left, and is written.
  rig.Play({Dc1, 1, 'x', 'A', Dc1, 2, Dc1, 1, 'y', 'B'});
  // Nothing to close; the new handle keeps the default mode.
  EXPECT_EQ(rig.dos.Ops(), (std::vector<Op>{Op::Create, Op::Write}));
  EXPECT_EQ(rig.dos.calls[0].name, "LPT1");
  EXPECT_EQ(rig.dos.calls[1].handle, 5);
  EXPECT_EQ(rig.dos.calls[1].bytes, (Bytes{'y'}));
  EXPECT_EQ(rig.Row1(), "AB");
}

TEST(PrinterReopen, TwiceInARowLeavesTheChannelOpenOnTheLatestHandle) {
  PrinterRig rig;
  rig.printer.OpenPrinter();
  rig.dos.calls.clear();
  rig.dos.closeError = platform::DosInvalidHandle;  // a failed close changes nothing either
  // Startup got handle 5. The first reopen closes 5 and gets 6, the second closes 6 and gets 7, so
  // z goes to 7.
  rig.Play({Dc1, 2, Dc1, 2, Dc1, 1, 'z'});
  EXPECT_EQ(rig.dos.Ops(), (std::vector<Op>{Op::Close, Op::Create, Op::Close, Op::Create, Op::Write}));
  EXPECT_EQ(rig.dos.calls[0].handle, 5);
  EXPECT_EQ(rig.dos.calls[2].handle, 6);
  EXPECT_EQ(rig.dos.calls[4].handle, 7);
  EXPECT_TRUE(rig.printer.IsOpen());
}

TEST(PrinterReopen, AFailedReopenLeavesTheChannelClosedUntilTheNextOneSucceeds) {
  PrinterRig rig;
  rig.printer.OpenPrinter();
  rig.dos.calls.clear();
  rig.dos.createErrors = {platform::DosAccessDenied};
  rig.Play({Dc1, 2, Dc1, 1, 'x', Dc1, 2, Dc1, 1, 'y', 'C'});
  // The failed reopen has already closed handle 5 and given it up, so the second reopen goes
  // straight to Create; x, sent in between, leaves no call.
  EXPECT_EQ(rig.dos.Ops(), (std::vector<Op>{Op::Close, Op::Create, Op::Create, Op::Write}));
  EXPECT_EQ(rig.dos.Writes(), (std::vector<Bytes>{{'y'}}));
  EXPECT_EQ(rig.Row1(), "C");
}

TEST(PrinterCommands, AreServedUnderTheirCodesWithTheirArgumentsNamed) {
  PrinterRig rig;
  const auto* print = rig.commands.Find(1);
  const auto* reopen = rig.commands.Find(2);
  ASSERT_NE(print, nullptr);
  ASSERT_NE(reopen, nullptr);
  EXPECT_EQ(print->name, "PrintByte");
  EXPECT_EQ(print->arguments, "byte");
  EXPECT_EQ(reopen->name, "PrinterReopen");
  EXPECT_EQ(reopen->arguments, "");
}

}  // namespace
