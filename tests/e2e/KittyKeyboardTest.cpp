#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

const std::string Query = "\x1b[?u";
const std::string Fence = "\x1b[c";
const std::string Push = "\x1b[>27u";
const std::string Pop = "\x1b[<u";

// zebterm on a pty whose other end this test plays as the terminal: it
// answers the keyboard question as a terminal with or without kitty's
// protocol would, and types what a kitty terminal sends.
class KittyTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(std::string(ZEBTERM_PATH).empty()) << "zebterm is not built";
    ASSERT_TRUE(peer.Ok());
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  void Start(bool kitty) {
    ASSERT_NO_FATAL_FAILURE(StartAnswering(kitty ? "\x1b[?0u\x1b[?62;22c" : "\x1b[?62;22c"));
    ASSERT_TRUE(ReadUntil("Terminalprogramm")) << Escaped(out_);
  }

  // zebterm up to its keyboard question, which gets this answer (if any).
  void StartAnswering(const std::string& answer) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("DISPLAY");
      for (const char* port : {"ZEBTERM_COM1", "ZEBTERM_COM2", "ZEBTERM_COM3", "ZEBTERM_COM4"}) {
        setenv(port, peer.SlavePath().c_str(), 1);
      }
      setenv("ZEBTERM_LPT1", "/dev/null", 1);
      execl(ZEBTERM_PATH, ZEBTERM_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
    ASSERT_TRUE(ReadUntil(Fence)) << Escaped(out_);
    if (!answer.empty()) Type(answer);
  }

  // Past the title screen and the handshake.
  void Connect(const std::string& enter) {
    Type(enter);
    ASSERT_TRUE(peer.AnswerHandshake(Patience));
  }

  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  bool ReadUntil(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + Patience;
    while (out_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 20) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) return out_.find(text) != std::string::npos;
      out_.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  // Exit code once zebterm has ended; its last output read on the way.
  std::optional<int> Exit() {
    auto deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < deadline) {
      ReadUntil("\x01never");
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        ReadUntil("\x01never");
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        return 128 + WTERMSIG(status);
      }
    }
    return std::nullopt;
  }

  static std::string Escaped(const std::string& bytes) {
    std::string shown;
    for (char c : bytes) shown += c == '\x1b' ? std::string("\\e") : std::string(1, c);
    return shown;
  }

  sim::RemotePeer peer;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
};

// Left Shift, right Shift, Ctrl: each going down, as kitty reports them.
const std::string ChordDown = "\x1b[57441;2u\x1b[57447;2u\x1b[57442;6u";

TEST_F(KittyTerminal, FlagsArePushedAndTheChordEndsZebtermWhileTheRemoteIsSilent) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  EXPECT_NE(out_.find(Push), std::string::npos) << Escaped(out_);
  ASSERT_NO_FATAL_FAILURE(Connect("\x1b[13u"));
  // Released before the third is down: no chord.
  Type("\x1b[57441;2u\x1b[57447;2u\x1b[57441;2:3u\x1b[57442;6u");
  ASSERT_TRUE(peer.Text("noch da"));
  ASSERT_TRUE(ReadUntil("noch da")) << "zebterm went on";
  Type("\x1b[57442;1:3u\x1b[57447;1:3u");
  Type(ChordDown);
  EXPECT_EQ(Exit(), 0);
  EXPECT_NE(out_.find(Pop, out_.find(Push)), std::string::npos) << "popped on the way out";
}

TEST_F(KittyTerminal, ATerminalThatAnswersOnlyTheFenceGetsNoFlags) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  ASSERT_NO_FATAL_FAILURE(Connect("\r"));
  ASSERT_TRUE(peer.End());
  EXPECT_EQ(Exit(), 0);
  EXPECT_EQ(out_.find("\x1b[>"), std::string::npos) << Escaped(out_);
  EXPECT_EQ(out_.find(Pop), std::string::npos);
}

// A terminal that answers with garbage, or not in time: zebterm pushes
// nothing, the key typed meanwhile takes the title, and the late answer
// reaches the remote system as no key at all.
TEST_F(KittyTerminal, AGarbledOrLateAnswerPushesNothingAndLosesNoKey) {
  for (const std::string& garbage : {std::string("\x1b[?zz"), std::string()}) {
    out_.clear();
    ASSERT_NO_FATAL_FAILURE(StartAnswering(garbage + "a")) << Escaped(garbage);
    ASSERT_TRUE(ReadUntil("Terminalprogramm")) << Escaped(out_);
    ASSERT_TRUE(peer.AnswerHandshake(Patience)) << "the typed key did not take the title";
    Type("\x1b[?0u\x1b[?62;22c");
    EXPECT_EQ(peer.KeyPoll(Patience), 0) << "the late answer came through as keys";
    EXPECT_EQ(out_.find(Push), std::string::npos) << Escaped(out_);
    ASSERT_TRUE(peer.End());
    EXPECT_EQ(Exit(), 0);
    close(master_);
    master_ = -1;
    peer.Unasked(50ms);
  }
}

// However zebterm ends, the terminal's keyboard is given back as it was.
TEST_F(KittyTerminal, FlagsArePoppedOnEveryWayOut) {
  struct Way {
    const char* name;
    int signal;  // 0: the remote system ends the session
    int exitCode;
  };
  for (const Way& way : {Way{"end", 0, 0}, Way{"SIGTERM", SIGTERM, 128 + SIGTERM}, Way{"SIGHUP", SIGHUP, 128 + SIGHUP}}) {
    out_.clear();
    ASSERT_NO_FATAL_FAILURE(Start(true)) << way.name;
    ASSERT_NO_FATAL_FAILURE(Connect("\x1b[13u")) << way.name;
    if (way.signal == 0) {
      ASSERT_TRUE(peer.End());
    } else {
      kill(pid_, way.signal);
    }
    EXPECT_EQ(Exit(), way.exitCode) << way.name;
    EXPECT_NE(out_.find(Pop, out_.find(Push)), std::string::npos) << way.name << ": " << Escaped(out_);
    close(master_);
    master_ = -1;
    peer.Unasked(50ms);
  }
}

// The keys of the PC keyboard's table as kitty sends them, and what the remote receives.
TEST_F(KittyTerminal, KeysReachTheRemoteAsThePcKeyboardSendsThem) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  ASSERT_NO_FATAL_FAILURE(Connect("\x1b[13u\x1b[13;1:3u"));
  struct Key {
    const char* name;
    std::string typed;
    sim::Bytes received;
  };
  const std::vector<Key> keys = {
      {"keypad 5", "\x1b[57427u\x1b[57427;1:3u", {0x11, 0x50}},
      {"Ctrl+Home", "\x1b[1;5H\x1b[1;5:3H", {0x11, 0x45}},
      {"Ctrl+End", "\x1b[1;5F", {0x11, 0x58}},
      {"Ctrl+PgUp", "\x1b[5;5~", {0x11, 0x52}},
      {"Ctrl+PgDn", "\x1b[6;5~", {0x11, 0x43}},
      {"Alt+a", "\x1b[97;3u\x1b[97;3:3u", {0x1E}},
      {"Shift+Tab", "\x1b[9;2u", {0x0A}},
      {"F1", "\x1b[P", {0x3B}},
      {"F3", "\x1b[13~", {0x3D}},
      {"F10", "\x1b[21~", {0x44}},
      {"u umlaut", "\x1b[252;;252u", {0x81}},
      {"sharp s", "\x1b[223;;223u", {0xE1}},
      {"Shift+a", "\x1b[57441;2u\x1b[97;2;65u\x1b[57441;1:3u", {'A'}},
      {"broken, then b", "\x1b[97;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;;97u\x1b[98u", {'b'}},
  };
  for (const Key& key : keys) {
    Type(key.typed);
    sim::Bytes received;
    for (std::size_t i = 0; i < key.received.size(); ++i) {
      auto byte = peer.KeyRequest(Patience);
      if (!byte) break;
      received.push_back(*byte);
    }
    EXPECT_EQ(received, key.received) << key.name;
    EXPECT_EQ(peer.KeyPoll(), 0) << "nothing left of " << key.name;
  }
}

}  // namespace
}  // namespace e2e
