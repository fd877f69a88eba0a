#pragma once

#include <cstdint>
#include <memory>

#include "platform/linux/ShiftStateSource.h"

namespace platform::linux_host {

// The shift state the Linux virtual console keeps. With the usual keymap both
// Shift keys are the same modifier there, so this source alone sees one Shift
// and never the abort chord; keymaps with ShiftL/ShiftR tell them apart.
class VtShiftState : public ShiftStateSource {
 public:
  // None when the controlling terminal is not a virtual console.
  static std::unique_ptr<VtShiftState> Open();
  ~VtShiftState() override;

  std::uint8_t Read() override;

  // The BIOS bits of the console's modifier bits (KG_SHIFT, KG_SHIFTL, ...).
  static std::uint8_t BiosBits(unsigned consoleState);

 private:
  explicit VtShiftState(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace platform::linux_host
