#pragma once

#include <cstdint>
#include <span>

namespace platform::linux_host {

// One way of seeing which modifier keys are held. The UART's waits watch the
// change descriptors, so a source that has them can let a silent wait sleep long.
class ShiftStateSource {
 public:
  virtual ~ShiftStateSource() = default;
  // The keys held now, as BIOS bits (uart8250::ShiftRight, ShiftLeft, ShiftCtrl).
  virtual std::uint8_t Read() = 0;
  // Descriptors that turn readable when a key changes; negative entries are skipped.
  virtual std::span<const int> ChangeFds() const { return {}; }
  // Called when a change descriptor turned readable: takes what made it so.
  virtual void TakeChanges() {}
  // True when a change shows only to a new Read, so a waiting caller must look again soon.
  virtual bool NeedsPolling() const { return true; }
};

}  // namespace platform::linux_host
