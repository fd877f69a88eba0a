#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

const std::string EndHint = "Ende: ~. nach Enter";

class Escape : public ZebtermSession {
 protected:
  // Connected, with a picture that must outlive the ending.
  void ConnectWithPicture() {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(peer.Text("Sitzung 1"));
    ASSERT_TRUE(ShowsRows({{1, "Sitzung 1"}}));
  }

  // Types text and fetches what arrives of it, one DC3 per byte expected.
  sim::Bytes TypeAndFetch(const std::string& text, std::size_t count) {
    EXPECT_TRUE(tmux.SendText(text));
    sim::Bytes received;
    for (std::size_t i = 0; i < count; ++i) {
      auto byte = peer.KeyRequest(Patience);
      if (!byte) break;
      received.push_back(*byte);
    }
    return received;
  }

  // zebterm ended with exit code 0 and left its picture standing.
  void ExpectEndedWithPicture() {
    EXPECT_EQ(tmux.WaitForExit(Patience), 0);
    EXPECT_TRUE(tmux.WaitForText("Sitzung 1", Patience)) << Picture();
  }
};

// The remote system has stopped answering: the user still gets out.
TEST_F(Escape, TildeDotAfterEnterEndsWhileTheRemoteIsSilent) {
  ASSERT_NO_FATAL_FAILURE(ConnectWithPicture());
  ASSERT_TRUE(tmux.SendText("abc"));
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  ASSERT_TRUE(tmux.SendText("~."));
  ExpectEndedWithPicture();
  EXPECT_TRUE(peer.Unasked(100ms).empty()) << "nothing goes out unasked";
}

// A remote that only polls sees no key in the held tilde, and none after it.
TEST_F(Escape, TildeDotEndsWhileTheRemotePolls) {
  ASSERT_NO_FATAL_FAILURE(ConnectWithPicture());
  ASSERT_TRUE(tmux.SendText("~"));
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(peer.KeyPoll(), 0) << "the tilde is held back";
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(tmux.SendText("."));
  ASSERT_TRUE(Eventually(
      [&] {
        auto answer = peer.KeyPoll(100ms);
        EXPECT_NE(answer, 1) << "the dot never reaches the remote system";
        return tmux.Ended();
      },
      Patience));
  ExpectEndedWithPicture();
}

// Whatever is not the way out reaches the remote system as typed, in order.
TEST_F(Escape, TheTildeThatIsNoWayOutArrivesAsTyped) {
  ASSERT_NO_FATAL_FAILURE(ConnectWithPicture());
  struct Case {
    const char* what;
    std::string typed;
    sim::Bytes received;
  };
  const std::vector<Case> cases = {
      {"doubled at the start: one tilde", "~~", {'~'}},
      {"not first on the line", "~.", {'~', '.'}},
      {"Enter, then the tilde and another key", "\r~x", {0x0D, '~', 'x'}},
      {"Enter, doubled, then a dot", "\r~~.", {0x0D, '~', '.'}},
      {"Enter twice around a held tilde", "\r~\r", {0x0D, '~', 0x0D}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypeAndFetch(c.typed, c.received.size()), c.received) << c.what;
    EXPECT_EQ(peer.KeyPoll(), 0) << "nothing left of " << c.what;
  }
  EXPECT_FALSE(tmux.Ended());
  // The last case ended with Enter: a tilde and a dot now end the session.
  ASSERT_TRUE(tmux.SendText("~."));
  ExpectEndedWithPicture();
}

TEST_F(Escape, NoneTurnsItOff) {
  moreEnvironment = {{"ZEBTERM_ESCAPE", "none"}};
  ASSERT_NO_FATAL_FAILURE(ConnectWithPicture());
  EXPECT_EQ(TypeAndFetch("~.\r~.", 5), (sim::Bytes{'~', '.', 0x0D, '~', '.'}));
  EXPECT_FALSE(tmux.Ended());
  EXPECT_NE(tmux.Query("#{pane_title}"), EndHint) << "no hint for a way out that is off";
}

TEST_F(Escape, AnotherCharacterTakesTheTildesPlace) {
  moreEnvironment = {{"ZEBTERM_ESCAPE", "\u00df"}};
  ASSERT_NO_FATAL_FAILURE(ConnectWithPicture());
  EXPECT_EQ(tmux.Query("#{pane_title}"), "Ende: \u00df. nach Enter");
  EXPECT_EQ(TypeAndFetch("~.\r\u00df\u00df\r", 5), (sim::Bytes{'~', '.', 0x0D, 0xE1, 0x0D}));
  ASSERT_TRUE(tmux.SendText("\u00df."));
  ExpectEndedWithPicture();
}

TEST_F(Escape, AnEscapeSettingThatIsNoSingleCharacterIsNamedBeforeTheTitleScreen) {
  for (const char* value : {"ab", "\x01"}) {
    Tmux terminal;
    Environment environment = ZebtermEnvironment();
    environment.emplace_back("ZEBTERM_ESCAPE", value);
    ASSERT_TRUE(terminal.Start({ZEBTERM_PATH}, environment, scratch.Path()));
    EXPECT_EQ(terminal.WaitForExit(Patience), 1) << value;
    EXPECT_TRUE(terminal.WaitForText("ist nicht erlaubt", Patience)) << value;
    EXPECT_TRUE(terminal.WaitForText("ZEBTERM_ESCAPE=none", 0ms)) << value;
    EXPECT_FALSE(terminal.WaitForText("Terminalprogramm", 0ms)) << value;
  }
  EXPECT_TRUE(peer.Unasked(100ms).empty());
}

// The way out is told where it cannot change the picture: the title, and the
// right end of the row below the 80x25 picture in a taller window, where the
// status leaves room for it.
TEST_F(Escape, TheTitleAndTheRowBelowThePictureSayHowToEnd) {
  ASSERT_TRUE(tmux.Start({ZEBTERM_PATH}, ZebtermEnvironment(), scratch.Path(), 80, 26));
  ASSERT_TRUE(tmux.WaitForText(TitlePrompt, Patience)) << Picture();
  const std::string alone = std::string(79 - EndHint.size(), ' ') + EndHint;
  EXPECT_TRUE(tmux.WaitUntil([&](const auto& rows) { return rows.size() == 26 && rows[25] == alone; }, Patience))
      << Picture();
  EXPECT_EQ(tmux.Query("#{pane_title}"), EndHint);
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  ASSERT_TRUE(peer.AnswerHandshake(Patience));
  ASSERT_TRUE(peer.ClearScreen() && peer.Text("Sitzung 1"));
  EXPECT_TRUE(tmux.WaitUntil(
      [](const auto& rows) {
        return rows.size() == 26 && rows[0] == "Sitzung 1" && rows[25].starts_with("COM1 ") && rows[25].ends_with(EndHint);
      },
      Patience))
      << Picture();
  EXPECT_EQ(tmux.Query("#{pane_title}"), "COM1 \xc2\xb7 " + EndHint);
  ASSERT_TRUE(peer.End());
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_NE(tmux.Query("#{pane_title}"), EndHint) << "the title is given back";
}

}  // namespace
}  // namespace e2e
