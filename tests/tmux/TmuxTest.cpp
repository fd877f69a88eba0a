#include "tools/tmux/Tmux.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/e2e/NeededProgram.h"
#include "tools/tmux/ScratchDirectory.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr Millis Patience{5000};

class TmuxPane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmux::Available()) << NoTmux;
  }
};

// tmux marks the pane dead and learns the exit status in two separate steps,
// and may miss the second for a program that ends while the pane starts; a
// program that ends at once is the one most likely to fall between them, so
// many such programs are asked.
TEST_F(TmuxPane, WaitForExitGivesTheStatusOfAProgramThatEndsAtOnce) {
  for (int code = 1; code <= 30; ++code) {
    Tmux tmux;
    ASSERT_TRUE(tmux.Start({"sh", "-c", "exit " + std::to_string(code)}));
    EXPECT_EQ(tmux.WaitForExit(Patience), code);
  }
}

TEST_F(TmuxPane, WaitForExitGivesZeroForASuccess) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start({"true"}));
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
}

TEST_F(TmuxPane, AfterWaitForExitThePictureHoldsAllTheProgramWrote) {
  for (int run = 0; run < 30; ++run) {
    Tmux tmux;
    ASSERT_TRUE(tmux.Start({"sh", "-c", "echo first; echo last words >&2; exit 4"}));
    ASSERT_EQ(tmux.WaitForExit(Patience), 4);
    auto rows = tmux.Rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "first");
    EXPECT_EQ(rows[1], "last words");
  }
}

TEST_F(TmuxPane, AProgramKilledByASignalHasNoExitStatus) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start({"sh", "-c", "kill -KILL $$"}));
  EXPECT_EQ(tmux.WaitForExit(Patience), std::nullopt);
  EXPECT_TRUE(tmux.Ended());
}

TEST_F(TmuxPane, EndedOnlyOnceTheProgramHasEnded) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start({"sh", "-c", "read line; exit 5"}));
  EXPECT_FALSE(tmux.Ended());
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  EXPECT_EQ(tmux.WaitForExit(Patience), 5);
  EXPECT_TRUE(tmux.Ended());
}

TEST_F(TmuxPane, ASignalSentToThePaneReachesTheProgram) {
  Tmux tmux;
  ASSERT_TRUE(tmux.Start({"sh", "-c", "trap 'exit 9' TERM; echo ready; while :; do sleep 0.05; done"}));
  ASSERT_TRUE(tmux.WaitForText("ready", Patience));
  const int pid = std::atoi(tmux.Query("#{pane_pid}").c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(tmux.WaitForExit(Patience), 9);
}

// A program left running would hold on to whatever it had opened, and a
// later test could be given the same terminal or line.
TEST_F(TmuxPane, TheProgramEndsWithTheServer) {
  ScratchDirectory scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const std::string pidFile = scratch.Path() + "/pid";
  {
    Tmux tmux;
    ASSERT_TRUE(tmux.Start({"sh", "-c", "echo $$ > \"$0\"; echo ready; while :; do sleep 0.05; done", pidFile}));
    ASSERT_TRUE(tmux.WaitForText("ready", Patience));
  }
  int pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(Eventually([pid] { return kill(pid, 0) != 0; }, Patience)) << "the program outlived its terminal";
  if (kill(pid, 0) == 0) kill(pid, SIGKILL);
}

}  // namespace
}  // namespace e2e
