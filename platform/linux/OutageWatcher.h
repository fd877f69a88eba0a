#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "platform/linux/SerialDevice.h"

namespace platform::linux_host {

// Looks after a serial device that went away while the line was in use: tells
// the user once, looks for the device again every ReopenEveryMs, and tells
// again (the empty text) when it is back. It runs in the sleeps of a silent
// line, the only place where a lost device can be missed: the driver waits
// there, and a byte or the chord ends that wait.
class OutageWatcher {
 public:
  static constexpr int ReopenEveryMs = 500;

  explicit OutageWatcher(SerialDevice& device) : device_(device) {}

  // Told, in one line of German UTF-8 text, when the device went away; told
  // the empty text when it is back.
  void OnNotice(std::function<void(std::string_view)> notice) { notice_ = std::move(notice); }
  void Watch();

 private:
  void Tell();
  void Notify(std::string_view text);

  SerialDevice& device_;
  std::function<void(std::string_view)> notice_;
  bool outage_ = false;  // the user has been told that the device is gone
  bool stranger_ = false;  // ... and that another device holds its name
  std::chrono::steady_clock::time_point nextReopen_{};
};

}  // namespace platform::linux_host
