/*
 * Runs zebterm in a tmux window while the test plays the remote system through peer, then compares
 * the rows and the cursor tmux shows with what the bytes sent should have drawn. Some tests stop
 * at the title after StartZebterm() and handle the first carriage return themselves; those about
 * drawing and ending go through Connect() first. peer.Unasked() listens for bytes zebterm should
 * not have sent. TitleRows() and AdviceRows() build the expected pictures that several tests
 * share. Rows and columns read from tmux count from 1, those given to peer.SetCursor() from 0.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/Cp437.h"
#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

const std::map<int, std::string> TitleRows(const std::string& port) {
  return {{1, "                     ZEB 68  Terminalprogramm"},
          {3, "                          Version 4.0"},
          {5, "                          " + port},
          {7, "                 " + TitlePrompt}};
}

// A file that cannot be opened reads as an empty string, so a caller may poll for output before
// the file exists.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The parameter pairs zebterm's arguments with the text expected in row 5 of the title.
class Title : public ZebtermSession, public ::testing::WithParamInterface<std::pair<std::vector<std::string>, std::string>> {};

TEST_P(Title, ShowsRowsOneThreeFiveSevenAndWaitsBehindThePrompt) {
  // An ASSERT inside a helper leaves only the helper; this wrapper is what stops the test when the
  // start failed.
  ASSERT_NO_FATAL_FAILURE(StartZebterm(GetParam().first));
  EXPECT_TRUE(ShowsRows(TitleRows(GetParam().second)));
  EXPECT_EQ(tmux.Cursor().column, 46);
  EXPECT_EQ(tmux.Cursor().row, 7);
  EXPECT_TRUE(peer.Unasked(200ms).empty()) << "nothing goes out before a key";
}

INSTANTIATE_TEST_SUITE_P(Parameters, Title,
                         ::testing::Values(std::make_pair(std::vector<std::string>{}, "COM1 / 19200 Baud"),
                                           std::make_pair(std::vector<std::string>{"57600", "2"}, "COM2 / 57600 Baud")));

using Spine = ZebtermSession;

TEST_F(Spine, AnsweredFirstCarriageReturnConnectsWithoutASecondAttempt) {
  ASSERT_NO_FATAL_FAILURE(StartZebterm());
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  // Taking the first carriage return off the line here leaves Unasked() below to see only a
  // further attempt.
  ASSERT_EQ(peer.ReceiveByte(Patience), 0x0D);
  ASSERT_TRUE(peer.Text("\r"));
  EXPECT_TRUE(peer.Unasked(300ms).empty());
  ASSERT_TRUE(peer.Text("\x0C" "verbunden"));
  EXPECT_TRUE(ShowsRows({{1, "verbunden"}}));
}

TEST_F(Spine, TextMovesWithLineEndsBackspaceAndWrapsAtColumn80) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // LF alone keeps the column, so CD starts in column 3 below AB. The 80 x fill row 5 and the y
  // wrap to row 6; two backspaces go from column 6 to column 4 without erasing, and Z replaces the
  // fourth y.
  ASSERT_TRUE(peer.Text("Zeile eins\r\nZeile zwei\r\nAB\nCD\r\n" + std::string(80, 'x') + "yyyyy\x08\x08Z"));
  EXPECT_TRUE(ShowsRows({{1, "Zeile eins"}, {2, "Zeile zwei"}, {3, "AB"}, {4, "  CD"},
                         {5, std::string(80, 'x')}, {6, "yyyZy"}}));
  EXPECT_EQ(tmux.Cursor().column, 5);
  EXPECT_EQ(tmux.Cursor().row, 6);
}

TEST_F(Spine, ScrollsUpWhenTheCursorLeavesRow25) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  auto line = [](int n) { return std::string("Zeile ") + (n < 10 ? "0" : "") + std::to_string(n); };
  // The 25 lines are joined by line ends with none after the last, so they just fill the screen.
  // Only the line end before "neu" scrolls, after which row 1 shows "Zeile 02" and row 24 "Zeile
  // 25".
  std::string text = line(1);
  for (int n = 2; n <= 25; ++n) text += "\r\n" + line(n);
  ASSERT_TRUE(peer.Text(text + "\r\nneu"));
  std::map<int, std::string> rows{{25, "neu"}};
  for (int row = 1; row <= 24; ++row) rows[row] = line(row + 1);
  EXPECT_TRUE(ShowsRows(rows));

  // A byte in column 80 of row 25 scrolls at once.
  ASSERT_TRUE(peer.Text(std::string(77, 'z')));
  // "neu" and 77 z make exactly 80 columns, so the full row moves up to row 24 and the numbered
  // lines now stand two rows above where they were first written.
  rows = {{24, "neu" + std::string(77, 'z')}};
  for (int row = 1; row <= 23; ++row) rows[row] = line(row + 2);
  EXPECT_TRUE(ShowsRows(rows));
  EXPECT_EQ(tmux.Cursor().column, 1);
  EXPECT_EQ(tmux.Cursor().row, 25);
}

TEST_F(Spine, EveryByteThatIsNoControlCodeShowsItsCp437Glyph) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // These eleven bytes are left out because they act instead of drawing. The other 245 make four
  // rows of 60 and a fifth of 5.
  const std::string controls = "\x07\x08\x0A\x0B\x0C\x0D\x0E\x11\x12\x13\x1D";
  std::string sent;
  std::map<int, std::string> rows;
  int row = 1, inRow = 0;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    if (controls.find(byte) != std::string::npos) continue;
    // The brackets keep glyphs that look blank, such as 0x00 at the start of row 1, from being
    // lost at the edge of a row.
    if (inRow == 0) {
      sent += '[';
      rows[row] = "[";
    }
    sent += byte;
    common::AppendUtf8(rows[row], common::Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    // Byte 255 closes the last row although it is not full. With its brackets a full row takes 62
    // columns, so it never wraps.
    if (++inRow == 60 || b == 255) {
      sent += "]\r\n";
      rows[row++] += "]";
      inRow = 0;
    }
  }
  ASSERT_TRUE(peer.Text(sent));
  EXPECT_TRUE(ShowsRows(rows));
  EXPECT_NE(tmux.Row(1).find("[ \u263A"), std::string::npos) << "0x01 is the smiley";
  // 168 drawn bytes come before 0xB3 (179 less the eleven controls), which puts it past two rows
  // of 60 and into row 3.
  EXPECT_NE(tmux.Row(3).find("\u2502"), std::string::npos) << "0xB3 is a box line";
  EXPECT_NE(tmux.Row(1).find("\u2190"), std::string::npos) << "ESC is a glyph, no escape sequence";
}

TEST_F(Spine, FormFeedClearsTheScreenAndHomesTheCursor) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.Text("eins\r\nzwei\r\ndrei"));
  ASSERT_TRUE(ShowsRows({{1, "eins"}, {2, "zwei"}, {3, "drei"}}));
  ASSERT_TRUE(peer.Text("\x0CX"));
  EXPECT_TRUE(ShowsRows({{1, "X"}}));
  EXPECT_EQ(tmux.Cursor().column, 2);
  EXPECT_EQ(tmux.Cursor().row, 1);
}

TEST_F(Spine, VerticalTabAndGroupSeparatorClearWithoutMovingTheCursor) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  std::string full;
  for (char letter : std::string("ABCDE")) full += std::string(80, letter);
  ASSERT_TRUE(peer.Text(full));
  // Both clears leave the cursor where it was set, which the mark written next proves: nine C stay
  // before the star in column 10. Clearing from row 3 also empties rows 4 and 5, the D and E.
  ASSERT_TRUE(peer.SetCursor(9, 2) && peer.ClearToEndOfScreen() && peer.Text("*"));
  ASSERT_TRUE(peer.SetCursor(4, 0) && peer.ClearToEndOfLine() && peer.Text("#"));
  EXPECT_TRUE(ShowsRows({{1, "AAAA#"}, {2, std::string(80, 'B')}, {3, "CCCCCCCCC*"}}));

  // On row 25 VT clears only the rest of that row.
  ASSERT_TRUE(peer.SetCursor(0, 24) && peer.Text("letzte Zeile") && peer.SetCursor(6, 24));
  ASSERT_TRUE(peer.ClearToEndOfScreen() && peer.Text("+"));
  EXPECT_TRUE(ShowsRows({{1, "AAAA#"}, {2, std::string(80, 'B')}, {3, "CCCCCCCCC*"}, {25, "letzte+"}}));
}

TEST_F(Spine, BellSoundsTheTerminalBellAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  const std::string output = scratch.Path() + "/pane.out";
  // The pipe has to be open before the bell is sent, because the bell leaves no trace on the
  // screen to look for later.
  ASSERT_TRUE(tmux.PipeOutputTo(output));
  // The literal is split because c and d are hex digits and would otherwise be read as part of the
  // \x07 escape.
  ASSERT_TRUE(peer.Text("ab\x07" "cd"));
  EXPECT_TRUE(ShowsRows({{1, "abcd"}}));
  EXPECT_EQ(tmux.Cursor().column, 5);
  EXPECT_TRUE(tmux.WaitUntil([&](const auto&) { return FileText(output).find('\x07') != std::string::npos; }, Patience))
      << "no bell reached the terminal";
}

// The name becomes part of the test's name; the bytes are what the remote system sends to end the
// session.
struct Ending {
  const char* name;
  std::string bytes;
};

struct EndCase {
  Ending ending;
  bool alternateScreen;  // tmux may ignore it, as some terminals and the Linux console lack it
};

class Ends : public ZebtermSession, public ::testing::WithParamInterface<EndCase> {};

TEST_P(Ends, ClearsTheScreenTakesNoFurtherByteAndExitsWithZero) {
  // Set ahead of Connect(), so that the whole session runs under the option.
  if (!GetParam().alternateScreen) tmux.SetOption("alternate-screen", "off");
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.Text("vorher\r\n"));
  ASSERT_TRUE(tmux.WaitForText("vorher", Patience));  // the picture to be cleared has been drawn
  // The ending and the text behind it go out in one call; if zebterm still drew after the ending,
  // "nachher" would show in the picture checked below.
  ASSERT_TRUE(peer.Text(GetParam().ending.bytes + "nachher"));
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_TRUE(ShowsRows({})) << "no part of the last picture stays";
  EXPECT_TRUE(peer.Unasked(200ms).empty()) << "nothing is sent at the end";
}

INSTANTIATE_TEST_SUITE_P(Codes, Ends,
                         ::testing::Values(EndCase{{"SO", "\x0E"}, true},
                                           EndCase{{"Quit", std::string("\x11\x0B", 2)}, true},
                                           EndCase{{"SO", "\x0E"}, false},
                                           EndCase{{"Quit", std::string("\x11\x0B", 2)}, false}),
                         [](const ::testing::TestParamInfo<EndCase>& end) {
                           // googletest needs a different name for each case, and each ending
                           // occurs twice; the suffix tells the two apart.
                           return std::string(end.param.ending.name) +
                                  (end.param.alternateScreen ? "" : "WithoutAlternateScreen");
                         });

const std::map<int, std::string> AdviceRows() {
  // TitleRows() returns a const map, but auto drops the const, so this copy can be extended.
  auto rows = TitleRows("COM1 / 19200 Baud");
  const std::vector<std::string> advice = {
      "Es ist keine Verbindung zu Ihrem ZEB68-System entstanden!",
      "",
      "M\u00f6gliche Ursachen :                 Abhilfe :",
      " - ZEB68 war eingeschaltet           - Aus- und Einschalten",
      " - Kabel defekt                      - Kontrollieren",
      " - falsche Schnittstelle             - anderes Programm benutzen",
      " - falsche Baudrate                  - Parameter anders setzen",
      " - kein ZEB68-System                 - System kaufen",
  };
  // The eight lines of advice go to rows 8 to 15, directly below the prompt in row 7; the empty
  // one keeps row 9 blank.
  for (std::size_t i = 0; i < advice.size(); ++i) rows[8 + static_cast<int>(i)] = advice[i];
  return rows;
}

TEST_F(Spine, SilentPeerGetsEightAttemptsAndTheAdviceStaysAfterTheEnd) {
  ASSERT_NO_FATAL_FAILURE(StartZebterm());
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  ASSERT_EQ(peer.ReceiveByte(Patience), 0x0D);
  // The first carriage return was already received above, so seven more are counted here to make
  // eight.
  EXPECT_EQ(1 + peer.CountHandshakeCarriageReturns(1000ms, 4 * Patience), 8);
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_TRUE(ShowsRows(AdviceRows()));
}

TEST_F(Spine, WrongAnswerEndsTheHandshakeAfterOneAttempt) {
  ASSERT_NO_FATAL_FAILURE(StartZebterm());
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  ASSERT_EQ(peer.ReceiveByte(Patience), 0x0D);
  // Any byte other than the expected carriage return will do; the advice is then the same as for a
  // silent peer, but without the repeated attempts.
  ASSERT_TRUE(peer.Text("X"));
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_TRUE(peer.Unasked(300ms).empty()) << "no second carriage return";
  EXPECT_TRUE(ShowsRows(AdviceRows()));
}

TEST_F(Spine, BadParameterWritesItsMessageAtTheCursorWithoutTakingTheScreen) {
  const std::string output = scratch.Path() + "/pane.out";
  // The shell waits for a line, so the output is caught from zebterm's first byte.
  ASSERT_TRUE(tmux.Start({"sh", "-c", "read go; printf 'vorher\\n'; \"$0\" x; rc=$?; printf 'nachher\\n'; exit $rc",
                          ZEBTERM_PATH},
                         ZebtermEnvironment(), scratch.Path()));
  ASSERT_TRUE(tmux.PipeOutputTo(output));
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  // The echoed Enter leaves row 1 blank and puts "vorher" in row 2. Two line ends lead from row 3
  // to the message in row 5, and two more to "nachher" in row 7.
  EXPECT_TRUE(ShowsRows({{2, "vorher"}, {5, "Parameter nicht erlaubt"}, {7, "nachher"}}));
  std::string bytes;
  for (char c : FileText(output)) {
    if (c != '\r') bytes += c;  // the terminal's own output processing adds carriage returns
  }
  const std::size_t from = bytes.find("vorher\n"), to = bytes.find("nachher");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The 7 is the length of "vorher\n". Comparing everything between the shell's two marks also
  // rules out any control sequence that would clear or switch the screen.
  EXPECT_EQ(bytes.substr(from + 7, to - from - 7), "\x07\n\x07\nParameter nicht erlaubt\n\n")
      << "BEL, line end, BEL, line end, the message, two line ends, and nothing else";
  EXPECT_TRUE(peer.Unasked(100ms).empty());
}

TEST_F(Spine, AnUnknownLineSettingIsNamedBeforeTheTitleScreen) {
  moreEnvironment = {{"ZEBTERM_LINES", "manchmal"}};
  ASSERT_TRUE(tmux.Start({ZEBTERM_PATH}, ZebtermEnvironment(), scratch.Path()));
  // Unlike a bad parameter, which ends with 0, a refused setting ends with 1.
  EXPECT_EQ(tmux.WaitForExit(Patience), 1);
  EXPECT_TRUE(tmux.WaitForText("ZEBTERM_LINES=manchmal ist nicht erlaubt", Patience)) << Picture();
  EXPECT_TRUE(tmux.WaitForText("ZEBTERM_LINES=exact", 0ms)) << Picture();
  EXPECT_FALSE(tmux.WaitForText("Terminalprogramm", 0ms));
  EXPECT_TRUE(peer.Unasked(100ms).empty());
}

TEST_F(Spine, CtrlCAtTheTitleShowsCaretCAndExitsWith255) {
  ASSERT_NO_FATAL_FAILURE(StartZebterm());
  ASSERT_TRUE(tmux.SendKeys({"C-c"}));
  EXPECT_EQ(tmux.WaitForExit(Patience), 255);
  auto rows = TitleRows("COM1 / 19200 Baud");
  // The caret form appears right behind the prompt, where the cursor waits; the rest of the title
  // stays as it was.
  rows[7] += "^C";
  EXPECT_TRUE(ShowsRows(rows));
  EXPECT_TRUE(peer.Unasked(200ms).empty()) << "no handshake after Ctrl-C";
}

}  // namespace
}  // namespace e2e
