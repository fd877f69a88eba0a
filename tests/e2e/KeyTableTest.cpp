#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

struct TableKey {
  std::string key;  // as tmux names it; literal text when typed is set
  sim::Bytes sent;  // what the remote system receives, one DC3 per byte
  bool typed = false;
};

using KeyTable = ZebtermSession;

// The keys of the PC keyboard's table that the first key test leaves out,
// each typed in the real terminal and fetched by DC3 requests.
TEST_F(KeyTable, RemainingKeysArriveAsTheirPcCodes) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  const std::vector<TableKey> keys = {
      // The keypad's centre: with NumLock its digit, without it (xterm's ESC [ E) DC1 P.
      {"KP5", {0x35}},
      {"\x1b[E", {0x11, 0x50}, true},
      {"F2", {0x3C}}, {"F3", {0x3D}}, {"F4", {0x3E}}, {"F5", {0x3F}},
      {"F6", {0x40}}, {"F7", {0x41}}, {"F8", {0x42}}, {"F9", {0x43}},
      {"M-x", {0x2D}}, {"M-a", {0x1E}},  // Alt with a letter: its scan code
      {"BSpace", {0x08}},
      {"\u00e4", {0x84}, true}, {"\u00f6", {0x94}, true},
      {"C-c", {0x03}},
  };
  for (const TableKey& k : keys) {
    ASSERT_TRUE(k.typed ? tmux.SendText(k.key) : tmux.SendKeys({k.key}));
    sim::Bytes received;
    for (std::size_t i = 0; i < k.sent.size(); ++i) {
      auto byte = peer.KeyRequest(Patience);
      if (!byte) break;
      received.push_back(*byte);
    }
    EXPECT_EQ(received, k.sent) << k.key;
    EXPECT_EQ(peer.KeyPoll(), 0) << "nothing left of " << k.key;
  }
  EXPECT_FALSE(tmux.Ended()) << "Ctrl-C is an ordinary key once the session runs";
}

}  // namespace
}  // namespace e2e
