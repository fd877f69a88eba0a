/*
 * Feeds terminal bytes to KeyInput and checks the BIOS keys and the shift state that come out.
 * Bytes go in through Feed, or from a pipe through Pull, and TakeAll drains the finished keys. The
 * time is an argument, so the escape delay is tested without sleeping.
 */
#include "platform/linux/KeyInput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Uart8250.h"

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::BiosKey;
using platform::linux_host::KeyInput;

void Feed(KeyInput& input, const std::string& bytes, KeyInput::Clock::time_point at) {
  input.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), at);
}

std::vector<BiosKey> TakeAll(KeyInput& input, KeyInput::Clock::time_point at) {
  std::vector<BiosKey> keys;
  while (auto key = input.Take(at)) keys.push_back(*key);
  return keys;
}

const KeyInput::Clock::time_point Start{};

TEST(KeyInput, ALoneEscIsAKeyOnlyAfterTheEscapeDelay) {
  KeyInput input;
  Feed(input, "\x1b", Start);
  EXPECT_FALSE(input.KeyReady(Start + 10ms));
  // 10 ms of the 40 ms delay have passed, so poll may sleep 30 more. The -1 below means there is
  // no deadline left.
  EXPECT_EQ(input.PollTimeoutMs(Start + 10ms), 30);
  EXPECT_EQ(TakeAll(input, Start + KeyInput::EscapeDelay), (std::vector<BiosKey>{{0x1B, 0}}));
  EXPECT_EQ(input.PollTimeoutMs(Start + 50ms), -1);
}

TEST(KeyInput, ASequenceSplitAcrossReadsIsOneKey) {
  KeyInput input;
  Feed(input, "\x1b[1;", Start);
  // The 5 is xterm's modifier, 1 plus 4 for Ctrl, so the whole is Ctrl+Home: character 0, scan
  // code 0x77.
  Feed(input, "5H", Start + 5ms);
  EXPECT_EQ(TakeAll(input, Start + 5ms), (std::vector<BiosKey>{{0, 0x77}}));
}

TEST(KeyInput, KeysTypedAheadComeOutInOrderBeyondOneRead) {
  KeyInput input;
  std::string typed;
  std::vector<BiosKey> expected;
  for (int i = 0; i < 200; ++i) {
    typed += static_cast<char>('a' + i % 26);
    typed += "\x1bOP";
    expected.push_back({static_cast<std::uint8_t>('a' + i % 26), 0});
    expected.push_back({0, 0x3B});
  }
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // All 800 bytes go in before the first read. A pipe holds that many, so the write does not
  // block.
  ASSERT_EQ(write(pipeFds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  std::vector<BiosKey> got;
  for (int round = 0; round < 100 && got.size() < expected.size(); ++round) {
    ASSERT_EQ(input.Pull(pipeFds[0], false, Start), KeyInput::PullResult::Ok);
    auto keys = TakeAll(input, Start);
    got.insert(got.end(), keys.begin(), keys.end());
  }
  EXPECT_EQ(got, expected);
  close(pipeFds[1]);
  EXPECT_EQ(input.Pull(pipeFds[0], false, Start), KeyInput::PullResult::Ok);  // never waits, never ends
  EXPECT_EQ(input.Pull(pipeFds[0], true, Start), KeyInput::PullResult::Gone);
  close(pipeFds[0]);
}

}  // namespace

namespace {

TEST(KeyInput, KittysShiftAndCtrlReportsMakeTheShiftState) {
  using namespace platform::uart8250;
  KeyInput input;
  Feed(input, "\x1b[57441;2u\x1b[57447;2u", Start);
  EXPECT_EQ(input.ShiftHeld(), ShiftLeft | ShiftRight);
  Feed(input, "\x1b[57448;6u", Start);
  EXPECT_EQ(input.ShiftHeld(), AbortChord);
  // The release (:3) of the right Ctrl carries modifier 2, Shift alone, although the left Ctrl is
  // down. The state has to follow the single keys, not the modifier field.
  Feed(input, "\x1b[57442;6u\x1b[57448;2:3u", Start);
  EXPECT_EQ(input.ShiftHeld(), AbortChord) << "the left Ctrl key is still held";
  Feed(input, "\x1b[57442;2:3u\x1b[57441;2:3u", Start);
  EXPECT_EQ(input.ShiftHeld(), ShiftRight);
  EXPECT_FALSE(input.KeyReady(Start + KeyInput::EscapeDelay)) << "modifier keys are no keys";
}

// A sequence too long to be a key leaves nothing of itself, however it is split.
TEST(KeyInput, ARunawaySequenceIsDroppedToItsFinalByte) {
  KeyInput input;
  Feed(input, "x\x1b[" + std::string(40, '1'), Start);
  // Taken by itself the tail 97u would report an 'a'. Neither that nor the digits may appear
  // between x and y.
  Feed(input, std::string(300, ';') + "2;97u", Start);
  Feed(input, "y", Start);
  EXPECT_EQ(TakeAll(input, Start + KeyInput::EscapeDelay), (std::vector<BiosKey>{{'x', 0}, {'y', 0}}));
}

}  // namespace
