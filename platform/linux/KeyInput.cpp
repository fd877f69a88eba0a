/*
 * Turns raw terminal bytes into a queue of BIOS keys and tracks the held Shift and Ctrl keys on
 * the side. Pull reads no more than fits and hands it to Feed, which stamps the arrival time and
 * decodes at once. Decoded keys pass through the line escape before they enter the ring that Take
 * empties. An open sequence stays in raw_ until more bytes come or KeyReady finds the delay over.
 */
#include "platform/linux/KeyInput.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/Uart8250.h"
#include "platform/linux/KeyDecoder.h"

namespace platform::linux_host {

KeyInput::PullResult KeyInput::Pull(int fd, bool readable, Clock::time_point now) {
  // Keys beyond a full queue stay in the terminal's own buffer until there is room.
  if (Full()) return PullResult::Ok;
  // Each byte may become a key that brings a held one along: with 500 keys queued, (512 - 500) / 2
  // allows 6 bytes. Full() has ruled out a room of 0, so a read of 0 bytes means end of file.
  std::size_t room = std::min(FreeBytes(), (keys_.size() - keyCount_) / MaxKeysPerKey);
  if (!readable) {
    int available = 0;
    if (ioctl(fd, FIONREAD, &available) != 0 || available <= 0) return PullResult::Ok;
    room = std::min(room, static_cast<std::size_t>(available));
  }
  std::array<std::uint8_t, 256> buffer;
  ssize_t got = read(fd, buffer.data(), room);
  if (got > 0) {
    Feed(std::span(buffer.data(), static_cast<std::size_t>(got)), now);
    return PullResult::Ok;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return PullResult::Ok;
  return readable ? PullResult::Gone : PullResult::Ok;
}

void KeyInput::Feed(std::span<const std::uint8_t> bytes, Clock::time_point now) {
  while (!bytes.empty()) {
    std::size_t chunk = std::min(bytes.size(), FreeBytes());
    if (chunk == 0) break;
    std::copy_n(bytes.begin(), chunk, raw_.begin() + static_cast<std::ptrdiff_t>(rawCount_));
    rawCount_ += chunk;
    bytes = bytes.subspan(chunk);
    lastByte_ = now;
    Decode(false);
  }
}

void KeyInput::Decode(bool complete) {
  std::size_t used = 0;
  while (used < rawCount_ && keys_.size() - keyCount_ >= MaxKeysPerKey) {
    if (discarding_) {
      const std::uint8_t b = raw_[used];
      // Parameter bytes are dropped and a final byte ends the sequence; any other byte, such as
      // ESC, ends it too but is decoded afresh.
      if (b >= 0x20 && b <= 0x3F) {
        ++used;
        continue;
      }
      discarding_ = false;
      if (b >= 0x40 && b <= 0x7E) {
        ++used;
        continue;
      }
    }
    DecodedKey decoded = DecodeKey(std::span(raw_.data() + used, rawCount_ - used), complete);
    if (decoded.kind == DecodedKey::Kind::Incomplete) break;
    if (decoded.kind == DecodedKey::Kind::Key) Push(decoded.key);
    discarding_ = decoded.runsOn;
    if (decoded.kind == DecodedKey::Kind::Modifier) {
      if (decoded.rightCtrl) {
        rightCtrl_ = decoded.pressed;
      } else if (decoded.pressed) {
        shiftKeys_ |= decoded.shiftBit;
      } else {
        shiftKeys_ &= static_cast<std::uint8_t>(~decoded.shiftBit);
      }
    }
    used += decoded.length;
  }
  // The undecoded rest moves to the front, where Feed appends the next bytes.
  std::copy(raw_.begin() + static_cast<std::ptrdiff_t>(used), raw_.begin() + static_cast<std::ptrdiff_t>(rawCount_),
            raw_.begin());
  rawCount_ -= used;
}

void KeyInput::Push(BiosKey key) {
  LineEscape::Passed passed = escape_.Take(key);
  for (std::size_t i = 0; i < passed.count; ++i) {
    // The ring wraps: head 510 with 3 keys queued writes to slot 513 % 512 = 1.
    keys_[(keyHead_ + keyCount_) % keys_.size()] = passed.keys[i];
    ++keyCount_;
  }
}

std::uint8_t KeyInput::ShiftHeld() const {
  // The right Ctrl is kept apart so that releasing one Ctrl key leaves the bit set while the other
  // is down.
  return rightCtrl_ ? static_cast<std::uint8_t>(shiftKeys_ | platform::uart8250::ShiftCtrl) : shiftKeys_;
}

bool KeyInput::KeyReady(Clock::time_point now) {
  if (keyCount_ == 0 && rawCount_ > 0 && now - lastByte_ >= EscapeDelay) Decode(true);
  return keyCount_ > 0;
}

std::optional<BiosKey> KeyInput::Take(Clock::time_point now) {
  if (!KeyReady(now)) return std::nullopt;
  BiosKey key = keys_[keyHead_];
  keyHead_ = (keyHead_ + 1) % keys_.size();
  --keyCount_;
  return key;
}

int KeyInput::PollTimeoutMs(Clock::time_point now) const {
  if (rawCount_ == 0) return -1;
  // Rounded up so that poll does not wake early: 0.4 ms left becomes 1, not 0.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(lastByte_ + EscapeDelay - now).count();
  return static_cast<int>(std::max<long long>(left, 0));
}

}  // namespace platform::linux_host
