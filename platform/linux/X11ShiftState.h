#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/linux/ShiftStateSource.h"

namespace platform::linux_host {

// The modifier keys in an X display's keymap. libX11 is loaded at run time, so
// the program runs and builds on hosts without it.
class X11ShiftState : public ShiftStateSource {
 public:
  // None when libX11 is missing or the display cannot be reached.
  static std::unique_ptr<X11ShiftState> Open(const char* displayName);
  ~X11ShiftState() override;

  std::uint8_t Read() override;

  struct Library;

 private:
  X11ShiftState(const Library& x, void* display);
  void Lost() { lost_ = true; }

  const Library& x_;
  void* display_;
  bool lost_ = false;
  // Key codes of Shift_L, Shift_R, Control_L, Control_R; 0 when unmapped.
  std::array<unsigned char, 4> keycodes_{};
};

}  // namespace platform::linux_host
