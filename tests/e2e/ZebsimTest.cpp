#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

// zebsim, the demo, in a real terminal; it starts zebterm itself.
class Zebsim : public ZebtermSession {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ZebtermSession::SetUp());
    ASSERT_TRUE(Runnable("zebsim", ZEBSIM_PATH));
  }

  std::string WriteScript(const std::string& text) {
    std::string path = scratch.Path() + "/demo.zsim";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  void StartZebsim(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{ZEBSIM_PATH, "--zebterm", ZEBTERM_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ASSERT_TRUE(tmux.Start(argv, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"},
                                  {"ZEBTERM_LPT1", scratch.Path() + "/printer.out"}},
                           scratch.Path()));
  }
};

TEST_F(Zebsim, PlaysAScriptLogsTheRepliesAndEndsWithZebtermsExitCode) {
  const std::string log = scratch.Path() + "/replies.log";
  StartZebsim({"--script", WriteScript("# a small session\n"
                                       "ff\n"
                                       "line Gr\\x81\\xE1e  aus dem Skript\n"
                                       "bytes B3 C4 DA\n"
                                       "cursor 10 4\n"
                                       "text Gr\\x94\\xE1e: \n"
                                       "size\n"
                                       "show\n"),
               "--log", log, "--", "38400"});
  ASSERT_TRUE(tmux.WaitForText(TitlePrompt, Patience));
  EXPECT_NE(tmux.Row(5).find("COM1 / 38400 Baud"), std::string::npos) << "the parameters after -- reach zebterm";
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  EXPECT_TRUE(ShowsRows({{1, "Gr\u00fc\u00dfe  aus dem Skript"}, {2, "\u2502\u2500\u250c"},
                         {5, "          Gr\u00f6\u00dfe: 4F 18"}}));
  // The script did not end the session: zebsim asks for one key, then quits.
  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  std::ifstream file(log);
  std::string logged{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_NE(logged.find("7 size -> 4F 18"), std::string::npos) << logged;
}

TEST_F(Zebsim, AFaultyScriptIsReportedBeforeZebtermStarts) {
  StartZebsim({"--script", WriteScript("ff\ncursor 1\n")});
  EXPECT_EQ(tmux.WaitForExit(Patience), 2);
  EXPECT_TRUE(tmux.WaitForText("demo.zsim:2: Zahl fehlt", Patience)) << Picture();
  EXPECT_FALSE(tmux.WaitForText("Terminalprogramm", 0ms));
}

TEST_F(Zebsim, DemoTurnsItsPagesOnKeysAndEndsWithZero) {
  StartZebsim({});
  ASSERT_TRUE(tmux.WaitForText(TitlePrompt, Patience));
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  ASSERT_TRUE(tmux.WaitForText("ZEB68-Simulator  -  Vorf\u00fchrung", Patience)) << Picture();
  // zebterm keeps the keys until the demo asks for them, page by page.
  ASSERT_TRUE(tmux.SendKeys({"Space", "Space", "Space", "a"}));
  ASSERT_TRUE(tmux.WaitForText("61 a", 4 * Patience)) << Picture();
  EXPECT_NE(tmux.Row(3).find("Antwort 79, 24"), std::string::npos) << Picture();
  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  EXPECT_TRUE(tmux.WaitForText("Auf Wiedersehen", Patience)) << Picture();
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
}

}  // namespace
}  // namespace e2e
