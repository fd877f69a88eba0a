#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/ConsoleDevice.h"
#include "platform/linux/LineEscape.h"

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
  // True when the queue can take no more, so the terminal's bytes must wait in its own buffer.
  bool Full() const { return FreeBytes() == 0 || keys_.size() - keyCount_ < MaxKeysPerKey; }

  // The escape character that, first on a line and followed by a dot, ends
  // the session; none turns it off.
  void SetEscape(std::optional<std::uint8_t> character) { escape_ = LineEscape(character); }
  bool EscapeTyped() const { return escape_.Typed(); }
  // The Shift and Ctrl keys held, as BIOS bits, where the terminal reports
  // them going down and up (kitty's keyboard protocol); 0 elsewhere.
  std::uint8_t ShiftHeld() const;

 private:
  void Decode(bool complete);
  void Push(BiosKey key);

  // A held escape character comes out together with the key after it.
  static constexpr std::size_t MaxKeysPerKey = 2;

  std::array<std::uint8_t, 256> raw_{};
  std::size_t rawCount_ = 0;
  Clock::time_point lastByte_{};
  std::array<BiosKey, 512> keys_{};
  std::size_t keyHead_ = 0;
  std::size_t keyCount_ = 0;
  LineEscape escape_;
  std::uint8_t shiftKeys_ = 0;  // ShiftLeft, ShiftRight, and ShiftCtrl for the left Ctrl key
  bool rightCtrl_ = false;
  bool discarding_ = false;  // inside a sequence too long to be a key, until its final byte
};

}  // namespace platform::linux_host
