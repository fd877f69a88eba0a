#pragma once

#include <memory>
#include <vector>

#include "platform/linux/ShiftStateSource.h"

namespace platform::linux_host {

// The shift state as all of this host's sources together see it: a key counts
// as held when any source reports it.
class KeyboardShiftState : public ShiftStateSource {
 public:
  explicit KeyboardShiftState(std::vector<std::unique_ptr<ShiftStateSource>> sources);
  // The sources this host offers, best first: the Linux virtual console, the X
  // display named by $DISPLAY, readable evdev keyboards under inputDirectory.
  static KeyboardShiftState Open(const char* inputDirectory = "/dev/input");

  // A source that lives elsewhere (the terminal's keyboard) and outlives this one.
  void Include(ShiftStateSource& source) { borrowed_.push_back(&source); }

  // True when no source was found, so the abort chord cannot be seen at all.
  bool Empty() const { return sources_.empty() && borrowed_.empty(); }

  std::uint8_t Read() override;
  std::span<const int> ChangeFds() const override;
  void TakeChanges() override;
  bool NeedsPolling() const override;

 private:
  template <typename Visit>
  void ForEach(Visit visit) const;

  std::vector<std::unique_ptr<ShiftStateSource>> sources_;
  std::vector<ShiftStateSource*> borrowed_;
  mutable std::vector<int> changeFds_;
};

}  // namespace platform::linux_host
