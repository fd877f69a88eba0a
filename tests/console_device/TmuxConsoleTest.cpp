// The console device in a real terminal: tmux at 80x25, driven by send-keys,
// read back with capture-pane.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/tmux/ScratchDirectory.h"
#include "tools/tmux/Tmux.h"

namespace {

using namespace std::chrono_literals;
using e2e::Eventually;

// The longest that a wait for screen text or for the key log may take; when it runs out, the test
// fails.
constexpr e2e::Millis Patience = 5s;

// Splits at each LF. A final LF opens no further line, so "a\nb\n" gives two, and text after the
// last LF still counts as a line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// tmux send-keys arguments as one line: key names, or -H and hex bytes.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  // Blanks separate the arguments, so "-H 1b 5b 45" becomes four words that go to tmux in one
  // call.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The driver in a tmux server of its own; killed at the end.
class TmuxConsole : public testing::Test {
 protected:
  // A skip or a failed assertion in SetUp keeps the test body from running. The log gets only its
  // name here; the driver creates the file.
  void SetUp() override {
    if (!e2e::Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_FALSE(scratch_.Path().empty());
    log_ = scratch_.Path() + "/keys.log";
  }

  // The shell line after the driver tells its exit code and whether the terminal modes came back;
  // the shell stays, as the cursor of an ended pane no longer tells what the driver left.
  void Start(const std::string& mode, const std::string& term, int width = 80, int height = 25) {
    std::string script = scratch_.Path() + "/run.sh";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // tmux starts it. $? is expanded ahead of the stty pipeline and therefore still holds the
    // driver's exit code. tr puts each word of stty -a on a line of its own, and grep -x matches
    // whole lines, so "echo" matches neither "-echo" nor "echoe". A restored terminal gives
    // "icanon echo", one left raw "-icanon -echo".
    std::ofstream(script) << "'" << ZEB_CONSOLE_DRIVER << "' " << mode << " '" << log_ << "'\n"
                          << "echo \"DONE $? $(stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e -icanon -e echo -e -echo | tr '\\n' ' ')\"\n"
                          << "sleep 60\n";
    // A failed assertion here leaves only this helper; the calling test goes on to its own wait.
    ASSERT_TRUE(tmux_.Start({"sh", script}, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"TERM", term}}, {}, width, height));
  }

  std::vector<std::string> Screen() { return tmux_.Rows(); }
  std::vector<std::string> StyledScreen() { return Lines(tmux_.StyledCapture()); }
  // With the lines that scrolled off the top.
  std::vector<std::string> History() { return tmux_.RowsWithHistory(); }
  std::string Picture() {
    std::string picture;
    for (const std::string& row : tmux_.Rows()) picture += row + "\n";
    return picture;
  }
  // Waits up to Patience for the text, whereas Screen and Picture take the rows as they are at
  // that moment.
  bool ScreenShows(const std::string& text) { return tmux_.WaitForText(text, Patience); }

  std::vector<std::string> Log() {
    std::ifstream in(log_);
    std::stringstream all;
    all << in.rdbuf();
    return Lines(all.str());
  }

  int DriverPid() {
    auto log = Log();
    // Skips the four characters of "pid "; 0 stands for a log with no line yet.
    return log.empty() ? 0 : std::stoi(log[0].substr(4));
  }

  // Only the picture's bottom row holds this text and the small-window notice does not, so the
  // wait also tells when the picture is back after a resize.
  void WaitForPicture() { ASSERT_TRUE(ScreenShows("Zeile 25")) << Picture(); }

  // Members are destroyed in reverse order: tmux_ goes first, then the directory with the script
  // and the log that its driver uses.
  e2e::ScratchDirectory scratch_{"zebcon-"};
  std::string log_;
  e2e::Tmux tmux_;
};

// One key and the line the driver logs for it, in the driver's %02X:%02X form. Keys without a
// character have 00 in front, and plain characters have 00 as their scan code.
struct KeyCase {
  const char* sendKeys;  // tmux send-keys arguments
  const char* logged;    // character:scan code
};

// As tmux sends them; Esc is followed by a pause, so it stands alone.
const std::vector<KeyCase> Keys = {
    {"Home", "00:47"},     {"End", "00:4F"},     {"C-Home", "00:77"},  {"C-End", "00:75"},    {"C-PPage", "00:84"},
    {"C-NPage", "00:76"},  {"C-Left", "00:73"},  {"C-Right", "00:74"}, {"PPage", "00:49"},    {"NPage", "00:51"},
    {"IC", "00:52"},       {"DC", "00:53"},      {"Up", "00:48"},      {"Down", "00:50"},     {"Left", "00:4B"},
    {"Right", "00:4D"},    {"BTab", "00:0F"},    {"-H 1b 5b 45", "00:4C"},
    {"F1", "00:3B"},       {"F2", "00:3C"},      {"F3", "00:3D"},      {"F4", "00:3E"},       {"F5", "00:3F"},
    {"F6", "00:40"},       {"F7", "00:41"},      {"F8", "00:42"},      {"F9", "00:43"},       {"F10", "00:44"},
    {"F11", "00:85"},      {"F12", "00:86"},     {"S-F1", "00:54"},    {"C-F1", "00:5E"},     {"M-F1", "00:68"},
    {"S-F12", "00:88"},    {"M-a", "00:1E"},     {"M-q", "00:10"},     {"M-m", "00:32"},      {"M-1", "00:78"},
    {"M-0", "00:81"},      {"\xc3\xa4", "84:00"}, {"\xe2\x82\xac x", "78:00"}, {"Escape", "1B:00"}, {"Enter", "0D:00"},
    {"BSpace", "08:00"},   {"Tab", "09:00"},     {"C-a", "01:00"},     {"C-c", "03:00"},      {"C-z", "1A:00"},
};

// The parameter is the value of TERM for the driver.
class TmuxConsoleTerms : public TmuxConsole, public testing::WithParamInterface<const char*> {};

TEST_P(TmuxConsoleTerms, ShowsThePictureDecodesKeysAndLeavesThePictureBehind) {
  Start("show", GetParam());
  WaitForPicture();
  auto screen = Screen();
  // Has to be fatal, as row 24 is indexed below.
  ASSERT_EQ(screen.size(), 25u);
  // The driver's CP437 bytes 01, 84 and B3 must arrive as these Unicode characters.
  EXPECT_EQ(screen[0], "\u263A L\u00e4cheln \u2502 Kasten");
  EXPECT_EQ(screen[1], "Hell und klar");
  // 8 characters and 71 blanks fill columns 0 to 78, and Z stands in the last cell, column 79. Had
  // writing that cell scrolled the screen, row 0 would no longer match.
  EXPECT_EQ(screen[24], "Zeile 25" + std::string(71, ' ') + "Z");
  // The driver sets column 10 and row 5 counted from 1; tmux counts from 0. The last figure says
  // that the cursor is visible.
  EXPECT_EQ(tmux_.Query("#{cursor_x},#{cursor_y},#{cursor_flag}"), "9,4,1");
  auto styled = StyledScreen();
  EXPECT_EQ(styled[0].find("\x1b["), std::string::npos) << styled[0];  // dim: the terminal's own colours
  EXPECT_NE(styled[1].find("\x1b[1mHell"), std::string::npos) << styled[1];
  // Attribute 1E is bright yellow (14) on blue (1), which is 93 and 44 in the terminal's colour
  // sequences.
  EXPECT_NE(styled[2].find("93"), std::string::npos) << styled[2];
  EXPECT_NE(styled[2].find("44"), std::string::npos) << styled[2];

  // The index of the next line to come. Each key is awaited before the next is sent, so a line can
  // be matched to its key.
  std::size_t seen = Log().size();
  for (const KeyCase& key : Keys) {
    std::string arguments = key.sendKeys;
    ASSERT_TRUE(tmux_.SendKeys(Words(arguments)));
    ASSERT_TRUE(Eventually([&] { return Log().size() > seen; }, Patience)) << key.sendKeys;
    // For the euro sign followed by x, the first new line must already be the x: a character that
    // CP437 lacks must leave no line.
    EXPECT_EQ(Log()[seen], key.logged) << key.sendKeys;
    seen = Log().size();
    if (arguments == "Escape") std::this_thread::sleep_for(60ms);
  }

  ASSERT_TRUE(tmux_.SendKeys({"q"}));
  ASSERT_TRUE(ScreenShows("DONE")) << Picture();
  // The 25 picture rows and the DONE line do not fit into 25 rows together, so the top of the
  // picture has to be read from the history.
  auto after = History();
  auto done = std::find_if(after.begin(), after.end(), [](const std::string& line) { return line.rfind("DONE", 0) == 0; });
  ASSERT_NE(done, after.end());
  EXPECT_EQ(*done, "DONE 0 icanon echo");
  // Makes sure that the 25 rows above DONE exist before stepping back to them.
  ASSERT_GE(done - after.begin(), 25);
  auto picture = done - 25;
  EXPECT_EQ(picture[0], "\u263A L\u00e4cheln \u2502 Kasten");
  // 71 is the q that ended the driver: the last key was still drawn before the screen was given
  // back.
  EXPECT_EQ(picture[5], "Taste 71:00");
  EXPECT_EQ(picture[24], "Zeile 25" + std::string(71, ' ') + "Z");
  EXPECT_EQ(tmux_.Query("#{alternate_on},#{cursor_flag}"), "0,1");
}

// Test names may hold no hyphen and must differ from each other; the first four characters give
// "xter" and "tmux".
std::string TermName(const testing::TestParamInfo<const char*>& term) { return std::string(term.param).substr(0, 4); }

INSTANTIATE_TEST_SUITE_P(Terminals, TmuxConsoleTerms, testing::Values("xterm-256color", "tmux-256color"), TermName);

TEST_F(TmuxConsole, TextBeforeTheTakeOverGoesToTheTerminalsCursor) {
  Start("teletype", "tmux-256color");
  ASSERT_TRUE(ScreenShows("DONE")) << Picture();
  auto screen = Screen();
  EXPECT_EQ(screen[0], "Hallo \u263A Welt");
  EXPECT_EQ(screen[1], "zweite Zeile");
  // The driver's text ends in CR LF, so the shell's line starts on the very next row.
  EXPECT_EQ(screen[2], "DONE 0 icanon echo");
}

TEST_F(TmuxConsole, ASmallWindowShowsANoticeAndThePictureComesBack) {
  Start("show", "tmux-256color", 60, 20);
  ASSERT_TRUE(ScreenShows("jetzt sind es 60 x 20.")) << Picture();
  EXPECT_EQ(Screen()[0], "Das Fenster ist zu klein.");
  ASSERT_TRUE(tmux_.Resize(80, 25));
  WaitForPicture();
  EXPECT_EQ(Screen()[1], "Hell und klar");
  EXPECT_EQ(tmux_.Query("#{cursor_x},#{cursor_y},#{cursor_flag}"), "9,4,1");
  ASSERT_TRUE(tmux_.Resize(12, 2));
  // "Das Fenster" has 11 characters and so fits on one row of 12 columns.
  ASSERT_TRUE(ScreenShows("Das Fenster")) << Picture();
  ASSERT_TRUE(tmux_.SendKeys({"F1"}));  // keys still count while the notice stands
  // The pid line and F1.
  ASSERT_TRUE(Eventually([this] { return Log().size() == 2; }, Patience));
  ASSERT_TRUE(tmux_.Resize(100, 30));
  WaitForPicture();
  // The driver wrote this row while the notice covered the picture; it must show once there is
  // room again.
  EXPECT_EQ(Screen()[5], "Taste 00:3B");
}

// Rows of the notice read one after another give its sentences back word for word:
// it breaks at blanks and uses as many rows as it needs.
TEST_F(TmuxConsole, TheSmallWindowNoticeWrapsToTheWindow) {
  struct Case {
    int width;
    int height;
    // Text that stands unbroken on one row at this width. "jetzt sind es 40 x 25." has 22
    // characters, so at 20 columns a single word has to do.
    const char* lastWords;
  } cases[] = {
      {40, 25, "jetzt sind es 40 x 25."},
      {20, 10, "vergr\u00f6\u00dfern."},
  };
  Start("show", "tmux-256color");
  WaitForPicture();
  for (const Case& c : cases) {
    ASSERT_TRUE(tmux_.Resize(c.width, c.height));
    ASSERT_TRUE(ScreenShows(c.lastWords)) << Picture();
    std::string text;
    for (const std::string& row : Screen()) {
      // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the line becomes empty
      // and is skipped.
      std::string line = row.substr(0, row.find_last_not_of(' ') + 1);
      if (line.empty()) continue;
      // One blank stands for each row break, so a word cut in two would come back with a blank
      // inside and fail the comparison.
      text += (text.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(text, "Das Fenster ist zu klein. zebterm braucht mindestens 80 x 25 Zeichen, jetzt sind es " +
                        std::to_string(c.width) + " x " + std::to_string(c.height) +
                        ". Bitte das Fenster vergr\u00f6\u00dfern.")
        << Picture();
  }
}

TEST_F(TmuxConsole, AnUnknownTerminalTypeEndsWithAMessage) {
  Start("show", "zebterm-unbekannt");
  ASSERT_TRUE(ScreenShows("DONE")) << Picture();
  std::string screen = Picture();
  EXPECT_NE(screen.find("Terminaltyp \u201ezebterm-unbekannt\u201c ist unbekannt"), std::string::npos) << screen;
  EXPECT_NE(screen.find("DONE 1 icanon echo"), std::string::npos) << screen;
}

// Known to terminfo, but the picture would run together on one line.
TEST_F(TmuxConsole, ATerminalThatCannotPlaceTheCursorEndsWithAMessage) {
  Start("show", "dumb");
  ASSERT_TRUE(ScreenShows("DONE")) << Picture();
  std::string screen = Picture();
  EXPECT_NE(screen.find("Terminaltyp \u201edumb\u201c kann den Cursor nicht setzen"), std::string::npos) << screen;
  EXPECT_NE(screen.find("DONE 1 icanon echo"), std::string::npos) << screen;
}

TEST_F(TmuxConsole, AToneWaitsItsTimeAndKeysTypedMeanwhileKeepTheirOrder) {
  Start("show", "tmux-256color");
  WaitForPicture();
  ASSERT_TRUE(tmux_.SendKeys({"t", "x", "y"}));
  // Five lines: the pid, t, the tone's duration, x and y. x and y are sent together with t, to
  // arrive while the tone lasts.
  ASSERT_TRUE(Eventually([this] { return Log().size() >= 5; }, Patience)) << Log().size();
  auto log = Log();
  EXPECT_EQ(log[1], "74:00");
  ASSERT_EQ(log[2].rfind("tone ", 0), 0u) << log[2];
  // Skips "tone " and reads the milliseconds the driver measured around a tone of 300 ms.
  EXPECT_GE(std::stoi(log[2].substr(5)), 300);
  EXPECT_EQ(log[3], "78:00");
  EXPECT_EQ(log[4], "79:00");
}

TEST_F(TmuxConsole, SigtermWhileWaitingForAKeyPutsTheTerminalBack) {
  Start("show", "xterm-256color");
  WaitForPicture();
  // kill with pid 0 would signal the test's own process group.
  ASSERT_GT(DriverPid(), 0);
  kill(DriverPid(), SIGTERM);
  ASSERT_TRUE(ScreenShows("DONE")) << Picture();
  // 143 is 128 + 15, the number of SIGTERM. The signal goes to the driver alone, so the shell
  // lives on to print this line.
  EXPECT_TRUE(ScreenShows("DONE 143 icanon echo")) << Picture();
  auto history = History();
  EXPECT_NE(std::find(history.begin(), history.end(), "Hell und klar"), history.end());
  EXPECT_EQ(tmux_.Query("#{alternate_on},#{cursor_flag}"), "0,1");
}

}  // namespace

namespace {

// The Linux console's terminfo has no alternate screen: the picture stands where it was drawn.
TEST_F(TmuxConsole, WithoutAnAlternateScreenThePictureStaysOnce) {
  Start("show", "linux");
  WaitForPicture();
  ASSERT_TRUE(tmux_.SendKeys({"q"}));
  ASSERT_TRUE(ScreenShows("DONE")) << Picture();
  auto history = History();
  EXPECT_EQ(std::count(history.begin(), history.end(), "Hell und klar"), 1);
  auto done = std::find(history.begin(), history.end(), "DONE 0 icanon echo");
  ASSERT_NE(done, history.end());
  // The rows directly above the shell's line: done - 1 is picture row 24, done - 25 is row 0.
  EXPECT_EQ(*(done - 1), "Zeile 25" + std::string(71, ' ') + "Z");
  EXPECT_EQ(*(done - 25), "\u263A L\u00e4cheln \u2502 Kasten");
}

}  // namespace
