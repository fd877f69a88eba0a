// The whole protocol with zebterm on a modelled USB serial adapter: its modem
// lines cost a control transfer each, the line runs at 57600 baud, bytes reach
// zebterm in the adapter's packets, and the remote system sends freely, only
// while zebterm's RTS is up, or one byte per rising edge of it. Whatever
// zebterm does with its lines, nothing may be lost, come out of step or stall.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/HostFiles.h"
#include "tests/e2e/ZebtermSession.h"

#ifndef ZEB_ADAPTER_SHIM_PATH
#define ZEB_ADAPTER_SHIM_PATH ""
#endif

namespace e2e {
namespace {

using Remote = sim::AdapterModel::Remote;

// An adapter slower than most, so that every kind of remote is served
// through several of the adapter's packets per command.
sim::AdapterModel Adapter(Remote remote, const std::string& serial = "accept") {
  sim::AdapterModel model;
  model.remote = remote;
  model.modemMs = 1.0;
  model.latencyMs = 4;
  model.baud = 57600;
  model.serial = serial;
  model.shim = ZEB_ADAPTER_SHIM_PATH;
  return model;
}

// A remote that sends one byte per rising edge gets a few hundred bytes a
// second out of a zebterm that raises its lines once per byte: replies of a
// block take seconds, not milliseconds.
constexpr Millis BlockPatience{30000};

sim::Block Pattern(int block) {
  sim::Block data;
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 5 + 77 * block);
  return data;
}

class AdapterSession : public ZebtermSession {
 protected:
  explicit AdapterSession(const sim::AdapterModel& model) : ZebtermSession(model) {
    printerSetting = "/dev/null";
    if (peer.Line().Adapter() != nullptr) moreEnvironment = peer.Line().Adapter()->Environment();
  }

  void SetUp() override {
    ASSERT_FALSE(std::string(ZEB_ADAPTER_SHIM_PATH).empty()) << "the adapter interposer is not built";
    ZebtermSession::SetUp();
  }

  // A session that ran on the bare pty would prove nothing.
  void TearDown() override {
    if (IsSkipped() || peer.Line().Adapter() == nullptr) return;
    const sim::AdapterCounts counts = peer.Line().Adapter()->Counts();
    EXPECT_GT(counts.lineRequests, 0U) << "zebterm never reached the modelled modem lines";
    EXPECT_EQ(counts.lostReports, 0U);
  }

  ::testing::AssertionResult StatusIs(std::uint8_t expected) {
    auto status = peer.GetStatus(BlockPatience);
    if (status == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << (status ? std::to_string(*status) : "missing")
                                         << ", expected " << int{expected};
  }

  // Blocks written with WriteBlock land in the file and read back with
  // ReadBlock, each followed by GetStatus.
  void BlocksBothWays(int blocks) {
    ASSERT_TRUE(peer.CreateFile(3, "C:\\ADAPTER.DAT"));
    ASSERT_TRUE(StatusIs(0));
    std::string expected;
    for (int block = 0; block < blocks; ++block) {
      ASSERT_TRUE(peer.WriteBlock(3, static_cast<std::uint16_t>(block), Pattern(block)));
      ASSERT_TRUE(StatusIs(0)) << "after writing block " << block;
      const sim::Block data = Pattern(block);
      expected.append(data.begin(), data.end());
    }
    ASSERT_TRUE(peer.CloseFile(3));
    ASSERT_TRUE(StatusIs(0));
    EXPECT_EQ(HostFileBytes(scratch.Path() + "/ADAPTER.DAT"), expected);

    ASSERT_TRUE(peer.OpenFile(4, "ADAPTER.DAT"));
    ASSERT_TRUE(StatusIs(0));
    for (int block = 0; block < blocks; ++block) {
      EXPECT_EQ(peer.ReadBlock(4, static_cast<std::uint16_t>(block), BlockPatience), Pattern(block))
          << "block " << block;
      ASSERT_TRUE(StatusIs(0)) << "after reading block " << block;
    }
    ASSERT_TRUE(peer.CloseFile(4));
    ASSERT_TRUE(StatusIs(0));
  }

  // Ends the session and finds zebterm gone with exit code 0.
  void End() {
    ASSERT_TRUE(peer.End());
    EXPECT_EQ(tmux.WaitForExit(BlockPatience), 0);
  }
};

class FreeAdapterSession : public AdapterSession {
 protected:
  FreeAdapterSession() : AdapterSession(Adapter(Remote::Free)) {}
};

class RefusingSetAdapterSession : public AdapterSession {
 protected:
  RefusingSetAdapterSession() : AdapterSession(Adapter(Remote::Free, "refuse-set")) {}
};

class OnAdapter : public ::testing::WithParamInterface<Remote>, public AdapterSession {
 protected:
  OnAdapter() : AdapterSession(Adapter(GetParam())) {}
};

std::string RemoteLabel(const ::testing::TestParamInfo<Remote>& info) {
  std::string name = sim::RemoteName(info.param);
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Remotes, OnAdapter, ::testing::Values(Remote::Free, Remote::Level, Remote::Edge),
                         RemoteLabel);

TEST_P(OnAdapter, TextControlCodesAndScreenSizeArriveInOrder) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.Text("ABCDEFGH\r\nzweite Zeile\r\ndritte Zeile\r\nvierte"));
  ASSERT_TRUE(peer.SetCursor(3, 0));
  ASSERT_TRUE(peer.ClearToEndOfLine());
  ASSERT_TRUE(peer.SetCursor(6, 1));
  ASSERT_TRUE(peer.Text("\bX"));
  ASSERT_TRUE(peer.SetCursor(6, 2));
  ASSERT_TRUE(peer.ClearToEndOfScreen());
  ASSERT_TRUE(peer.Bell());
  auto extent = peer.ScreenSize(BlockPatience);
  ASSERT_TRUE(extent.has_value()) << "no reply to ScreenSize";
  EXPECT_EQ(extent->lastColumn, 79);
  EXPECT_EQ(extent->lastRow, 24);
  EXPECT_TRUE(ShowsRows({{1, "ABC"}, {2, "zweitX Zeile"}, {3, "dritte"}}));
  ASSERT_TRUE(peer.ClearScreen());
  ASSERT_TRUE(peer.Text("nach FF"));
  EXPECT_TRUE(ShowsRows({{1, "nach FF"}}));
  EXPECT_TRUE(peer.Unasked(200ms).empty()) << "zebterm sent something unasked";
  End();
}

TEST_P(OnAdapter, KeysTypedInThePaneArriveByPollAndRequest) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_EQ(peer.KeyPoll(BlockPatience), 0);
  ASSERT_TRUE(tmux.SendText("k"));
  ASSERT_TRUE(tmux.SendKeys({"Home", "Up"}));
  std::optional<std::uint8_t> poll;
  for (auto waited = 0ms; waited < Patience && (poll = peer.KeyPoll(BlockPatience)) == 0; waited += 20ms) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(poll, 1);
  sim::Bytes keys;
  for (int i = 0; i < 4; ++i) {
    auto key = peer.KeyRequest(BlockPatience);
    ASSERT_TRUE(key.has_value()) << "key " << i;
    keys.push_back(*key);
  }
  EXPECT_EQ(keys, (sim::Bytes{'k', 0x11, 0x53, 0x05}));
  EXPECT_EQ(peer.KeyPoll(BlockPatience), 0) << "nothing left over";
  End();
}

TEST_P(OnAdapter, FileBlocksCrossBothWaysWithTheStatusAfterEach) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_NO_FATAL_FAILURE(BlocksBothWays(3));
  End();
}

TEST_P(OnAdapter, FileDialogSendsThePathOfTheChosenFile) {
  ASSERT_TRUE(WriteHostFile(scratch.Path() + "/ERSTE.TXT", "1"));
  ASSERT_TRUE(WriteHostFile(scratch.Path() + "/ZWEITE.TXT", "2"));
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.BeginSelectFile(BlockPatience)) << "no byte 1";
  ASSERT_TRUE(tmux.WaitForText("<B>    ZWEITE.TXT", Patience)) << Picture();
  ASSERT_TRUE(tmux.SendText("b"));
  EXPECT_EQ(peer.FinishSelectFile(BlockPatience), "C:\\ZWEITE.TXT");
  ASSERT_TRUE(peer.Text("danach"));
  EXPECT_TRUE(tmux.WaitForText("danach", Patience)) << Picture();
  End();
}

// The lines cost a transfer each: a burst keeps them as they are, and while
// zebterm waits for a key they are down, so the remote system sees that it
// cannot take a byte. The adapter is in low-latency mode only while zebterm holds it.
TEST_F(FreeAdapterSession, LinesStayDuringABurstAndGoDownWhileAKeyIsAwaited) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  EXPECT_TRUE(peer.Line().Adapter()->Counts().lowLatency);
  const sim::AdapterCounts before = peer.Line().Adapter()->Counts();
  std::string text;
  for (int line = 0; line < 40; ++line) text += std::string(78, static_cast<char>('a' + line % 26)) + "\r\n";
  ASSERT_TRUE(peer.Text(text + "Ende"));
  ASSERT_TRUE(tmux.WaitForText("Ende", BlockPatience)) << Picture();
  const sim::AdapterCounts after = peer.Line().Adapter()->Counts();
  EXPECT_LT(after.lineRequests - before.lineRequests, text.size() / 20) << "lines changed around the bytes";

  ASSERT_TRUE(peer.RequestKey());
  bool down = false;
  for (auto waited = 0ms; waited < Patience && !down; waited += 20ms) {
    const sim::AdapterCounts now = peer.Line().Adapter()->Counts();
    down = !now.rts && !now.dtr;
    if (!down) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(down) << "the lines stayed up during the wait for a key";
  ASSERT_TRUE(tmux.SendText("q"));
  EXPECT_EQ(peer.ReceiveByte(BlockPatience), 'q');
  End();
  EXPECT_FALSE(peer.Line().Adapter()->Counts().lowLatency) << "the serial flags were not put back";
}

TEST_F(RefusingSetAdapterSession, TheEndTellsHowToSetTheLatency) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  End();
  EXPECT_TRUE(tmux.WaitForText("geringe Latenz", Patience)) << Picture();
}

// A driver that refuses the serial flags (low latency) must leave the
// session as it is: the same screen, replies and blocks.
class RefusingDriver : public ::testing::WithParamInterface<std::string>, public AdapterSession {
 protected:
  RefusingDriver() : AdapterSession(Adapter(Remote::Level, GetParam())) {}
};

INSTANTIATE_TEST_SUITE_P(SerialFlags, RefusingDriver, ::testing::Values("refuse-set", "refuse"),
                         [](const auto& flags) { return flags.param == "refuse" ? "Refuse" : "RefuseSet"; });

TEST_P(RefusingDriver, ChangesNothingOfTheSession) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.Text("Treiber ohne serielle Flags"));
  EXPECT_TRUE(ShowsRows({{1, "Treiber ohne serielle Flags"}}));
  auto extent = peer.ScreenSize(BlockPatience);
  ASSERT_TRUE(extent.has_value());
  EXPECT_EQ(extent->lastColumn, 79);
  ASSERT_NO_FATAL_FAILURE(BlocksBothWays(1));
  EXPECT_EQ(peer.Line().Adapter()->Counts().serialChanges, 0U);
  End();
}

}  // namespace
}  // namespace e2e
