#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/linux/ShiftStateSource.h"

namespace platform::linux_host {

// The modifier keys of the keyboards under /dev/input that this user may read.
// Their descriptors turn readable on every key event, so a wait needs not
// poll this source.
class EvdevShiftState : public ShiftStateSource {
 public:
  // None when no readable device has both Shift keys and Ctrl.
  static std::unique_ptr<EvdevShiftState> Open(const char* directory);
  ~EvdevShiftState() override;

  std::uint8_t Read() override;
  std::span<const int> ChangeFds() const override { return fds_; }
  void TakeChanges() override;
  bool NeedsPolling() const override { return false; }

  // Keyboards watched at most; more would only lengthen every wait's poll list.
  static constexpr std::size_t MaxKeyboards = 8;

 private:
  explicit EvdevShiftState(std::vector<int> fds) : fds_(std::move(fds)) {}
  void Drop(std::size_t index);

  std::vector<int> fds_;
};

}  // namespace platform::linux_host
