#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "common/Stop.h"
#include "platform/ConsoleDevice.h"

namespace fakes {

// When the code under test waits for a key that the test never typed, the
// program is stopped as a host failure with KeysUsedUp as its exit code.
class FakeConsoleDevice : public platform::ConsoleDevice {
 public:
  static constexpr int KeysUsedUp = -3;

  explicit FakeConsoleDevice(common::Stop& stop) : stop_(stop) {}

  void Type(std::uint8_t character) { keys_.push_back({character, 0}); }
  void TypeExtended(std::uint8_t scanCode) { keys_.push_back({0, scanCode}); }
  void Type(platform::BiosKey key) { keys_.push_back(key); }
  std::size_t KeysLeft() const { return keys_.size(); }

  void Teletype(std::uint8_t byte) override { teletype.push_back(byte); }
  void TakeOver() override { ++takeOvers; }
  void Refresh() override { ++refreshes; }
  void Beep() override { ++beeps; }
  void Tone(std::uint16_t hertz, std::uint16_t milliseconds) override { tones.emplace_back(hertz, milliseconds); }
  bool KeyWaiting() override { return !keys_.empty(); }
  platform::BiosKey WaitKey() override {
    if (keys_.empty()) {
      stop_.HostFailure(KeysUsedUp);
      return {};
    }
    platform::BiosKey key = keys_.front();
    keys_.pop_front();
    return key;
  }

  std::vector<std::uint8_t> teletype;
  int takeOvers = 0;
  int refreshes = 0;
  int beeps = 0;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> tones;

 private:
  common::Stop& stop_;
  std::deque<platform::BiosKey> keys_;
};

}  // namespace fakes
