#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/CommandCode.h"
#include "common/ControlCodes.h"
#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

using Commands = ZebtermSession;

TEST_F(Commands, ScreenSizeAnswersTheHighestColumnAndRowCountedFromZero) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  for (int ask = 0; ask < 2; ++ask) {
    auto extent = peer.ScreenSize();
    ASSERT_TRUE(extent);
    EXPECT_EQ(extent->lastColumn, 79);
    EXPECT_EQ(extent->lastRow, 24);
  }
  EXPECT_TRUE(peer.Unasked(200ms).empty());
  EXPECT_TRUE(ShowsRows({})) << "the answer leaves the screen alone";
}

TEST_F(Commands, SetCursorPlacesTheCursorAndIgnoresPositionsOffTheScreen) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  struct Case {
    int column, row;     // sent, counted from 0
    int atColumn, atRow;  // where the cursor then stands, counted from 1
  };
  const std::vector<Case> cases = {
      {0, 0, 1, 1}, {79, 24, 80, 25}, {10, 4, 11, 5}, {80, 5, 11, 5}, {5, 25, 11, 5}, {255, 255, 11, 5},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(peer.SetCursor(static_cast<std::uint8_t>(c.column), static_cast<std::uint8_t>(c.row)));
    EXPECT_TRUE(tmux.WaitUntil(
        [&](const auto&) { return tmux.Cursor().column == c.atColumn && tmux.Cursor().row == c.atRow; }, Patience))
        << c.column << "," << c.row << " left the cursor at " << tmux.Cursor().column << "," << tmux.Cursor().row;
  }
  ASSERT_TRUE(peer.Text("X"));
  EXPECT_TRUE(ShowsRows({{5, "          X"}}));
}

// The cells of row 1 between the two marks, with their styles as tmux sees them.
std::string BetweenMarks(const std::string& styled) {
  const std::string row = styled.substr(0, styled.find('\n'));
  const std::size_t a = row.find('a'), b = row.find('b');
  return a == std::string::npos || b == std::string::npos || b < a ? "(no marks)" : row.substr(a + 1, b - a - 1);
}

TEST_F(Commands, AClearScreenLeavesBlanksInTheCurrentAttribute) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Bright blanks: the marks around them are dim, the blanks between them bold.
  // A bold blank looks like any other, so curses may draw a screen of them
  // with the terminal's own erase, which keeps no bold; only a row drawn with
  // its marks shows them. So the clear and the marks go in one write, which
  // zebterm takes whole before it draws.
  using namespace common::ascii;
  using common::CommandCode;
  const std::uint8_t clearAndMarks[] = {Dc1, static_cast<std::uint8_t>(CommandCode::BrightText), Ff,
                                        Dc1, static_cast<std::uint8_t>(CommandCode::DimText),    'a',
                                        Dc1, static_cast<std::uint8_t>(CommandCode::SetCursor),  20, 0, 'b'};
  ASSERT_TRUE(peer.Send(clearAndMarks));
  ASSERT_TRUE(ShowsRows({{1, "a" + std::string(19, ' ') + "b"}}));
  EXPECT_TRUE(Eventually([&] { return BetweenMarks(tmux.StyledCapture()).find("\x1b[1m") != std::string::npos; },
                         Patience))
      << "bright blanks after a clear screen in bright:\n" << tmux.StyledCapture();

  // Dim blanks, after bright text has been on the screen: no bold anywhere.
  // The bright text is seen first, as the picture the rest ends with is the
  // one before it.
  ASSERT_TRUE(peer.BrightText() && peer.Text("hell"));
  ASSERT_TRUE(ShowsRows({{1, "a" + std::string(19, ' ') + "bhell"}}));
  ASSERT_TRUE(peer.DimText() && peer.ClearScreen());
  ASSERT_TRUE(peer.Text("a") && peer.SetCursor(20, 0) && peer.Text("b"));
  ASSERT_TRUE(ShowsRows({{1, "a" + std::string(19, ' ') + "b"}}));
  EXPECT_TRUE(Eventually([&] { return tmux.StyledCapture().find("\x1b[1m") == std::string::npos; }, Patience))
      << "dim blanks and dim marks:\n" << tmux.StyledCapture();
}

// The byte trace of a short session, read after zebterm was ended by a signal.
TEST_F(Commands, TraceNamesCommandsAndArgumentsAndIsCompleteAfterSigterm) {
  const std::string tracePath = scratch.Path() + "/trace.log";
  moreEnvironment.emplace_back("ZEBTERM_TRACE", tracePath);
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.SetCursor(5, 3) && peer.Text("Z"));
  ASSERT_TRUE(peer.ScreenSize());
  ASSERT_TRUE(ShowsRows({{4, "     Z"}}));

  const int pid = std::atoi(tmux.Query("#{pane_pid}").c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(tmux.WaitForExit(Patience));

  std::ifstream file(tracePath);
  std::vector<std::string> lines;
  const std::regex shape(R"((\d+\.\d{3}) ((<-|->) [0-9A-F]{2}.*))");
  for (std::string line; std::getline(file, line);) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, shape)) << line;
    lines.push_back(parts[2]);
  }
  // The handshake may have taken more than one carriage return; the session starts with the clear screen.
  std::size_t start = 0;
  while (start < lines.size() && lines[start] != "<- 0C FF") ++start;
  const std::vector<std::string> session(lines.begin() + static_cast<long>(std::min(start, lines.size())), lines.end());
  const std::vector<std::string> expected = {"<- 0C FF",      "<- 11 DC1",        "<- 0A SetCursor", "<- 05 col",
                                             "<- 03 row",     "<- 5A 'Z'",        "<- 11 DC1",       "<- 00 ScreenSize",
                                             "-> 4F 'O'",     "-> 18"};
  std::ostringstream all;
  for (const std::string& line : lines) all << line << "\n";
  EXPECT_EQ(session, expected) << all.str();
  ASSERT_GE(start, 2u) << "the handshake is traced too:\n" << all.str();
  EXPECT_EQ(lines[0], "-> 0D");
  EXPECT_EQ(lines[start - 1], "<- 0D CR");
}

}  // namespace
}  // namespace e2e
