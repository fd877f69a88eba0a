#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/ConsoleDevice.h"

namespace platform::linux_host {

// The keys the terminal sent, in order, until the program asks for them.
// Bytes are decoded as they come; a sequence still open (a lone ESC) becomes
// keys once no byte has followed it for the escape delay.
class KeyInput {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds EscapeDelay{40};

  enum class PullResult { Ok, Gone };
  // Takes what the terminal holds. Without readable, only what is already
  // there (never waits); with it, poll said the terminal is readable, and an
  // end of file then means the terminal went away.
  PullResult Pull(int fd, bool readable, Clock::time_point now);
  void Feed(std::span<const std::uint8_t> bytes, Clock::time_point now);

  bool KeyReady(Clock::time_point now);
  std::optional<BiosKey> Take(Clock::time_point now);
  // How long a wait may sleep before an open sequence must be decoded; -1 for no limit.
  int PollTimeoutMs(Clock::time_point now) const;
  std::size_t FreeBytes() const { return raw_.size() - rawCount_; }

 private:
  void Decode(bool complete);
  void Push(BiosKey key);

  std::array<std::uint8_t, 256> raw_{};
  std::size_t rawCount_ = 0;
  Clock::time_point lastByte_{};
  std::array<BiosKey, 512> keys_{};
  std::size_t keyHead_ = 0;
  std::size_t keyCount_ = 0;
};

}  // namespace platform::linux_host
