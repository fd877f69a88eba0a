/*
 * Runs the terminal on fake keyboard, UART and console, then checks screen rows, cursor, exit code
 * and leftover input. The startup tests go through Run with a command line, so title, handshake,
 * discarding of keys and byte loop follow one another. The loop tests use Play instead, which
 * feeds bytes and reports whether the loop ended or the script ran out. Rows and columns count
 * from 1, and bytes still pending show where reading stopped.
 */
#include <gtest/gtest.h>

#include "tests/fakes/TerminalRig.h"

namespace {

using fakes::FullRow;
using fakes::TerminalRig;

TEST(Title, DrawsRowsOneThreeFiveSevenAndWaitsForOneKey) {
  TerminalRig rig;
  rig.settings.portName.Assign("COM2");
  rig.settings.baudText.Assign("57600");
  rig.device.TypeExtended(0x3B);
  rig.terminal.ShowTitle();
  EXPECT_EQ(rig.Row(1), FullRow("                     ZEB 68  Terminalprogramm"));
  EXPECT_EQ(rig.Row(2), FullRow(""));
  EXPECT_EQ(rig.Row(3), FullRow("                          Version 4.0"));
  EXPECT_EQ(rig.Row(5), FullRow("                          COM2 / 57600 Baud"));
  // The literal is split because a hex escape takes every hex digit that follows, and the 'c' of
  // "cken" would be one. The text is 17 blanks and 28 characters long, which puts the cursor at
  // column 46.
  EXPECT_EQ(rig.Row(7), FullRow("                 Wenn bereit, <Taste> dr\x81" "cken"));
  EXPECT_EQ(rig.console.CursorRow(), 7);
  EXPECT_EQ(rig.console.CursorColumn(), 46);
  EXPECT_TRUE(rig.console.KeyPressed());  // the scan-code half is left for the handshake to discard
}

TEST(Startup, FailedHandshakeLeavesTitleWithAdviceBelowAndEndsWithZero) {
  TerminalRig rig;
  // This key gets past the title; no UART callback is set, so the handshake runs through all eight
  // attempts.
  rig.device.Type(' ');
  EXPECT_EQ(rig.terminal.Run(""), 0);
  EXPECT_EQ(rig.Row(1), FullRow("                     ZEB 68  Terminalprogramm"));
  EXPECT_EQ(rig.Row(5), FullRow("                          COM1 / 19200 Baud"));
  const std::vector<std::string> advice = {
      "Es ist keine Verbindung zu Ihrem ZEB68-System entstanden!",
      "",
      "M\x94gliche Ursachen :                 Abhilfe :",
      " - ZEB68 war eingeschaltet           - Aus- und Einschalten",
      " - Kabel defekt                      - Kontrollieren",
      " - falsche Schnittstelle             - anderes Programm benutzen",
      " - falsche Baudrate                  - Parameter anders setzen",
      " - kein ZEB68-System                 - System kaufen",
  };
  for (std::size_t i = 0; i < advice.size(); ++i) EXPECT_EQ(rig.Row(8 + static_cast<int>(i)), FullRow(advice[i]));
  // These are offsets from 0, so the heading begins one column to the left of the entries below
  // it.
  EXPECT_EQ(rig.Row(10).find("Abhilfe"), 36u);
  EXPECT_EQ(rig.Row(11).find("- Aus"), 37u);
  EXPECT_EQ(rig.console.CursorRow(), 16);
  EXPECT_EQ(rig.uart.Transmitted().size(), 8u);
}

TEST(Startup, ConnectedLoopEndsOnSoWithClearScreenAndZero) {
  TerminalRig rig;
  rig.device.Type(' ');
  rig.uart.OnTransmit([&](std::uint8_t b) {
    // The size check limits the script to the first carriage return. The leading 0x0D answers the
    // handshake, "Hi" is shown, 0x0E ends the loop and 'X' must stay unread.
    if (rig.uart.Transmitted().size() == 1 && b == 0x0D) rig.uart.Send({0x0D, 'H', 'i', 0x0E, 'X'});
  });
  EXPECT_EQ(rig.terminal.Run("2 57600"), 0);
  EXPECT_EQ(rig.Row(1), FullRow(""));
  EXPECT_EQ(rig.uart.Pending(), 1u);  // nothing after SO is read
  EXPECT_EQ(rig.settings.baseAddress, 0x2F8);
}

TEST(Startup, KeysTypedBeforeTheLoopAreDiscarded) {
  TerminalRig rig;
  // The second half of this key and the 'a' are still waiting after the title. If either survived
  // until the loop, the poll by 0x12 would not be answered with 0x00.
  rig.device.TypeExtended(0x3B);  // the title takes its first half
  rig.device.Type('a');
  rig.uart.OnTransmit([&](std::uint8_t b) {
    if (rig.uart.Transmitted().size() == 1 && b == 0x0D) rig.uart.Send({0x0D, 0x12, 0x0E});
  });
  EXPECT_EQ(rig.terminal.Run(""), 0);
  EXPECT_EQ(rig.uart.Transmitted(), (std::vector<std::uint8_t>{0x0D, 0x00}));  // DC2: no key waits
}

TEST(Startup, CtrlCDuringTheHandshakeIsTheBreakKey) {
  TerminalRig rig;
  rig.device.Type(' ');
  // The space serves the title, so the 0x03 is met when the waiting keys are discarded. It ends
  // the run with 255 and is echoed as ^C behind the prompt, and the title is not cleared.
  rig.device.Type(0x03);
  rig.uart.OnTransmit([&](std::uint8_t b) {
    if (rig.uart.Transmitted().size() == 1 && b == 0x0D) rig.uart.Send({0x0D, 'X'});
  });
  EXPECT_EQ(rig.terminal.Run(""), 255);
  EXPECT_EQ(rig.Row(7), FullRow("                 Wenn bereit, <Taste> dr\x81" "cken^C"));
  EXPECT_EQ(rig.console.CursorRow(), 8);
  EXPECT_EQ(rig.uart.Pending(), 1u);  // the loop never ran
}

TEST(Startup, ASignalAtTheTitleEndsWithoutHandshake) {
  TerminalRig rig;
  rig.device.Type(' ');
  rig.stop.Signal(1);
  // The exit code is 128 plus the signal number, here 128 + 1.
  EXPECT_EQ(rig.terminal.Run(""), 129);
  EXPECT_TRUE(rig.uart.Transmitted().empty());
}

TEST(ByteLoop, ControlCodesAct) {
  TerminalRig rig;
  rig.console.ClearScreen();
  // Fill two rows, then clear from the middle of the first with VT.
  std::vector<std::uint8_t> bytes(160, 'x');
  // These four codes are stored as glyphs: 0x09 takes one cell and does not jump to a tab stop.
  // The 0x00 is checked through At, as a string literal compared as a C string would end there.
  for (int glyph : {0x1B, 0x7F, 0x09, 0x00}) bytes.push_back(static_cast<std::uint8_t>(glyph));
  EXPECT_EQ(rig.Play(bytes), TerminalRig::ScriptUsedUp);
  EXPECT_EQ(rig.Row(3).substr(0, 3), "\x1B\x7F\x09");
  EXPECT_EQ(rig.At(4, 3).character, 0x00);
  // MoveCursor takes the column first. Clearing from column 41 leaves 40 characters in row 1 and
  // blanks everything below, with the cursor unmoved; 0x1D later clears from column 11 to the end
  // of its row.
  rig.console.MoveCursor(41, 1);
  rig.Play({0x0B});
  EXPECT_EQ(rig.Row(1), FullRow(std::string(40, 'x')));
  EXPECT_EQ(rig.Row(2), FullRow(""));
  EXPECT_EQ(rig.Row(3), FullRow(""));
  EXPECT_EQ(rig.console.CursorColumn(), 41);
  EXPECT_EQ(rig.console.CursorRow(), 1);
  rig.console.MoveCursor(11, 1);
  rig.Play({0x1D});
  EXPECT_EQ(rig.Row(1), FullRow(std::string(10, 'x')));
  EXPECT_EQ(rig.console.CursorColumn(), 11);
  rig.Play({0x0C});
  EXPECT_EQ(rig.Row(1), FullRow(""));
  EXPECT_EQ(rig.console.CursorColumn(), 1);
}

TEST(ByteLoop, VtOnLastRowClearsOnlyItsRest) {
  TerminalRig rig;
  rig.console.ClearScreen();
  rig.console.MoveCursor(1, 24);
  // 80 characters fill row 24 and 79 go into row 25, so the bottom right cell is never written.
  // Clearing from column 5 then leaves four characters in the last row.
  rig.Play(std::vector<std::uint8_t>(159, 'y'));
  rig.console.MoveCursor(5, 25);
  rig.Play({0x0B});
  EXPECT_EQ(rig.Row(24), FullRow(std::string(80, 'y')));
  EXPECT_EQ(rig.Row(25), FullRow("yyyy"));
  EXPECT_EQ(rig.console.CursorColumn(), 5);
}

TEST(ByteLoop, BellSoundsToneAndMovesNothing) {
  TerminalRig rig;
  rig.console.ClearScreen();
  rig.Play({'a', 0x07, 'b'});
  EXPECT_EQ(rig.Row(1), FullRow("ab"));
  ASSERT_EQ(rig.device.tones.size(), 1u);
  // The bell goes out as one tone and not through the separate beep, and 'b' lands right beside
  // 'a'.
  EXPECT_EQ(rig.device.tones[0], (std::pair<std::uint16_t, std::uint16_t>{1000, 100}));
  EXPECT_EQ(rig.device.beeps, 0);
}

TEST(ByteLoop, SoEndsTheLoop) {
  TerminalRig rig;
  EXPECT_EQ(rig.Play({'a', 0x0E, 'b'}), TerminalRig::LoopEnded);
  EXPECT_EQ(rig.uart.Pending(), 1u);
}

}  // namespace
