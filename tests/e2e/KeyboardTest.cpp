#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

struct KeyCase {
  std::string key;  // as tmux names it; literal text when typed is set
  sim::Bytes sent;  // what the remote system receives, one DC3 per byte
  bool typed = false;
};

class Keyboard : public ZebtermSession {
 protected:
  // Each key in turn, fetched by DC3 requests, with nothing left over.
  void ExpectArrive(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
      ASSERT_TRUE(c.typed ? tmux.SendText(c.key) : tmux.SendKeys({c.key}));
      sim::Bytes received;
      for (std::size_t i = 0; i < c.sent.size(); ++i) {
        auto byte = peer.KeyRequest(Patience);
        if (!byte) break;
        received.push_back(*byte);
      }
      EXPECT_EQ(received, c.sent) << c.key;
      EXPECT_EQ(peer.KeyPoll(), 0) << "nothing left of " << c.key;
    }
  }
};

// Keys pressed in a real terminal reach the remote system as the PC keyboard
// would deliver them: plain keys unchanged, cursor and editing keys as
// control codes, some as DC1 and a letter over two requests.
TEST_F(Keyboard, KeysArriveAsThePcKeyboardWouldSendThem) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ExpectArrive({
      {"a", {0x61}, true},    {"\u00fc", {0x81}, true}, {"Enter", {0x0D}}, {"Escape", {0x1B}},
      {"Tab", {0x09}},        {"BTab", {0x0A}},         {"C-a", {0x01}},   {"C-z", {0x1A}},
      {"Up", {0x05}},         {"Down", {0x18}},         {"Left", {0x13}},  {"Right", {0x04}},
      {"PPage", {0x12}},      {"NPage", {0x03}},        {"IC", {0x16}},    {"DC", {0x07}},
      {"Home", {0x11, 0x53}}, {"End", {0x11, 0x44}},    {"F1", {0x3B}},    {"F10", {0x44}},
      {"C-Home", {0x11, 0x45}}, {"C-End", {0x11, 0x58}}, {"C-PPage", {0x11, 0x52}}, {"C-NPage", {0x11, 0x43}},
  });
}

// The rest of the PC keyboard's table.
TEST_F(Keyboard, RemainingKeysArriveAsTheirPcCodes) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ExpectArrive({
      // The keypad's centre: with NumLock its digit, without it (xterm's ESC [ E) DC1 P.
      {"KP5", {0x35}},
      {"\x1b[E", {0x11, 0x50}, true},
      {"F2", {0x3C}}, {"F3", {0x3D}}, {"F4", {0x3E}}, {"F5", {0x3F}},
      {"F6", {0x40}}, {"F7", {0x41}}, {"F8", {0x42}}, {"F9", {0x43}},
      {"M-x", {0x2D}}, {"M-a", {0x1E}},  // Alt with a letter: its scan code
      {"BSpace", {0x08}},
      {"\u00e4", {0x84}, true}, {"\u00f6", {0x94}, true},
      {"C-c", {0x03}},
  });
  EXPECT_FALSE(tmux.Ended()) << "Ctrl-C is an ordinary key once the session runs";
}

TEST_F(Keyboard, PollTellsOfAWaitingKeyWithoutTakingIt) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(peer.KeyPoll(), 0);
  ASSERT_TRUE(tmux.SendText("q"));
  std::optional<std::uint8_t> poll;
  for (auto waited = 0ms; waited < Patience && (poll = peer.KeyPoll()) == 0; waited += 20ms) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(poll, 1);
  EXPECT_EQ(peer.KeyPoll(), 1);
  EXPECT_EQ(peer.KeyRequest(Patience), 'q');
  EXPECT_EQ(peer.KeyPoll(), 0);
}

TEST_F(Keyboard, DimAndBrightTextDifferInTheTerminal) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.DimText() && peer.Text("leise ") && peer.BrightText() && peer.Text("laut"));
  ASSERT_TRUE(ShowsRows({{1, "leise laut"}}));
  const std::string styled = tmux.StyledCapture();
  const std::size_t quiet = styled.find("leise"), loud = styled.find("laut");
  ASSERT_NE(loud, std::string::npos);
  EXPECT_NE(styled.substr(quiet, loud - quiet).find("\x1b["), std::string::npos)
      << "an attribute change between the two words";
  EXPECT_EQ(styled.substr(0, quiet).find("\x1b[1m"), std::string::npos) << "the dim text is not bold";
}

}  // namespace
}  // namespace e2e
