/*
 * Tests the simulated remote system against the other end of its pseudo-terminal, where the test
 * plays the terminal program. When both ends must talk in turn, the terminal's half runs in a side
 * thread while the test body calls the peer; otherwise one thread does both. Bytes are compared
 * exactly in both directions, so a missing, extra or altered byte fails the test.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "tools/sim/RemotePeer.h"

namespace {

using namespace std::chrono_literals;
using sim::Bytes;
using sim::RemotePeer;

// The terminal program's end: the slave, as zebterm opens it.
class TerminalEnd {
 public:
  explicit TerminalEnd(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~TerminalEnd() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  // A failed ASSERT returns only from this function; the calling test goes on.
  void Write(const Bytes& bytes) const { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Exactly count bytes, or what came of them within a second.
  Bytes Read(std::size_t count) const {
    Bytes bytes;
    pollfd ready{fd_, POLLIN, 0};
    // The 1000 ms start anew for each byte. Reading one at a time leaves whatever follows the
    // count for the next Read.
    while (bytes.size() < count && poll(&ready, 1, 1000) > 0) {
      std::uint8_t byte;
      if (read(fd_, &byte, 1) != 1) break;
      bytes.push_back(byte);
    }
    return bytes;
  }
  // Everything that arrives until the line is quiet for a moment.
  Bytes ReadAll(std::chrono::milliseconds quiet = 150ms) const {
    Bytes bytes;
    pollfd ready{fd_, POLLIN, 0};
    // Each arrival restarts the quiet period, so a steady stream is read to its end.
    while (poll(&ready, 1, static_cast<int>(quiet.count())) > 0) {
      std::uint8_t chunk[1024];
      ssize_t got = read(fd_, chunk, sizeof chunk);
      if (got <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
  }

 private:
  int fd_;
};

class RemotePeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.Ok()) << peer.Line().Failure();
    ASSERT_TRUE(terminal.Ok());
  }
  // The terminal's side runs beside the peer, as zebterm would.
  void Beside(std::function<void()> work) { side = std::thread(std::move(work)); }
  void TearDown() override {
    // A std::thread destroyed while still joinable ends the whole program, so the join must happen
    // even when a test stops early.
    if (side.joinable()) side.join();
  }

  // Must stay ahead of terminal, whose initialiser asks the peer for the path to open.
  RemotePeer peer;
  TerminalEnd terminal{peer.SlavePath()};
  std::thread side;
};

TEST_F(RemotePeerTest, AnswersTheFirstCarriageReturnAndTakesLateAttemptsOffTheLine) {
  Beside([&] {
    terminal.Write({0x0D, 0x0D});
    EXPECT_EQ(terminal.Read(1), Bytes{0x0D});
    terminal.Write({0x0D});  // an attempt that crossed the answer on the line
    // This is the screen size request. Had a late carriage return been left on the line, the peer
    // would take 0x0D, 13, for the last column instead of 79.
    EXPECT_EQ(terminal.Read(2), (Bytes{0x11, 0x00}));
    terminal.Write({79, 24});
  });
  ASSERT_TRUE(peer.AnswerHandshake(1000ms));
  auto size = peer.ScreenSize();
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->lastColumn, 79);
  EXPECT_EQ(size->lastRow, 24);
}

TEST_F(RemotePeerTest, SilentPeerCountsEveryAttempt) {
  Beside([&] {
    // The attempts are 30 ms apart, about 240 ms in all, well inside both times given to the
    // counter.
    for (int i = 0; i < 8; ++i) {
      terminal.Write({0x0D});
      std::this_thread::sleep_for(30ms);
    }
  });
  EXPECT_EQ(peer.CountHandshakeCarriageReturns(300ms, 3000ms), 8);
  EXPECT_TRUE(terminal.ReadAll(50ms).empty());
}

TEST_F(RemotePeerTest, HandshakeAndRepliesGiveUpInTime) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(peer.AnswerHandshake(100ms));
  EXPECT_FALSE(peer.GetStatus(100ms).has_value());
  // Only 100 of 512 bytes: ReadBlock must give up, and the key request after it must not take one
  // of them for a key.
  terminal.Write(Bytes(100, 0xAA));  // a short block
  EXPECT_FALSE(peer.ReadBlock(0, 0, 100ms).has_value());
  EXPECT_FALSE(peer.KeyRequest(100ms).has_value());
  // Four waits of 100 ms make about 0.4 s; the limit leaves room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(RemotePeerTest, EachCommandSendsExactlyItsBytes) {
  sim::Block block;
  // The index wraps at 256, so the data holds control values such as 0x0D and 0x11, which must
  // cross the line unchanged.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
  Bytes written{0x11, 0x04, 20, 0xFF, 0xFF};
  std::copy(block.begin(), block.end(), std::back_inserter(written));
  const std::string longName(255, 'N');
  Bytes longOpen{0x11, 0x05, 1, 255};
  std::copy(longName.begin(), longName.end(), std::back_inserter(longOpen));
  const struct {
    const char* what;
    std::function<bool()> send;
    Bytes bytes;
  } cases[] = {
      {"text", [&] { return peer.Text("A\x81\r\n"); }, {'A', 0x81, 0x0D, 0x0A}},
      {"controls", [&] { return peer.Bell() && peer.ClearToEndOfScreen() && peer.ClearScreen() &&
                                 peer.ClearToEndOfLine() && peer.End(); },
       {0x07, 0x0B, 0x0C, 0x1D, 0x0E}},
      {"cursor", [&] { return peer.SetCursor(79, 24); }, {0x11, 10, 79, 24}},
      {"quit dim bright", [&] { return peer.Quit() && peer.DimText() && peer.BrightText(); },
       {0x11, 11, 0x11, 13, 0x11, 14}},
      {"printer", [&] { return peer.PrintByte(0x1A) && peer.PrinterReopen(); }, {0x11, 1, 0x1A, 0x11, 2}},
      {"write block", [&] { return peer.WriteBlock(20, 0xFFFF, block); }, written},
      {"open create", [&] { return peer.OpenFile(3, "A:\\X") && peer.CreateFile(0, ""); },
       {0x11, 5, 3, 4, 'A', ':', '\\', 'X', 0x11, 6, 0, 0}},
      {"255-byte name", [&] { return peer.OpenFile(1, longName); }, longOpen},
      {"close erase", [&] { return peer.CloseFile(7) && peer.EraseFile(8); }, {0x11, 7, 7, 0x11, 8, 8}},
      {"unknown code", [&] { return peer.Command(15) && peer.Text("A"); }, {0x11, 15, 'A'}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.send()) << c.what;
    // Reading until the line is quiet also catches surplus bytes, which a read by count would
    // leave for the next case.
    EXPECT_EQ(terminal.ReadAll(), c.bytes) << c.what;
  }
  // The length travels in one byte, so 255 is the longest name; a longer one must be refused
  // before anything is sent.
  EXPECT_FALSE(peer.OpenFile(1, std::string(256, 'N')));
  EXPECT_TRUE(terminal.ReadAll().empty());
}

TEST_F(RemotePeerTest, TakesExactlyTheBytesOfEachReply) {
  Beside([&] {
    // 0x2000 goes out as 0x20, 0x00, high byte first; the 0xFFFF of the write test could not show
    // the order.
    EXPECT_EQ(terminal.Read(5), (Bytes{0x11, 3, 2, 0x20, 0x00}));
    Bytes reply(512, 0x55);
    // ReadBlock must stop after 512 bytes, and GetStatus must not discard input already waiting,
    // or this byte would be lost.
    reply.push_back(0x42);  // the status, ahead of its command
    terminal.Write(reply);
    EXPECT_EQ(terminal.Read(2), (Bytes{0x11, 9}));
    EXPECT_EQ(terminal.Read(1), (Bytes{0x12}));
    terminal.Write({0});
    EXPECT_EQ(terminal.Read(1), (Bytes{0x13}));
    terminal.Write({0x1B});
    EXPECT_EQ(terminal.Read(2), (Bytes{0x11, 12}));
    // After the leading 1 comes the length, 4, and then that many bytes of the name.
    terminal.Write({1, 4, 'C', ':', '\\', 'A'});
  });
  auto block = peer.ReadBlock(2, 0x2000);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ((*block)[511], 0x55);
  EXPECT_EQ(peer.GetStatus(), 0x42);
  EXPECT_EQ(peer.KeyPoll(), 0);
  EXPECT_EQ(peer.KeyRequest(1000ms), 0x1B);
  EXPECT_EQ(peer.SelectFile(1000ms), "C:\\A");
  EXPECT_TRUE(peer.Unasked(100ms).empty());
}

}  // namespace
