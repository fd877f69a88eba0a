#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/linux/HostExit.h"

namespace platform::linux_host {

// The printer's waits. A full pipe or a busy printer holds the terminal, as a
// DOS write to a busy printer does, but SIGTERM or SIGHUP and the abort chord
// still end the program: every wait looks at them at least every SliceMs.
class PrinterWait {
 public:
  static constexpr int SliceMs = 40;

  // abortWanted (may be empty) tells whether the user holds the abort chord;
  // it then ends the program with exit code 0.
  PrinterWait(HostExit& exit, std::function<bool()> abortWanted);

  // Hands every byte to a non-blocking descriptor; 0 or a DOS code.
  std::uint8_t WriteAll(int fd, std::span<const std::uint8_t> bytes) const;
  // Waits a slice (at most SliceMs) or until fd shows one of events (fd -1: just the slice);
  // true when fd showed something. watchWake is cleared once the signal pipe woke the wait for anything but
  // an ending signal, so a pending window-size note cannot make it spin.
  bool Slice(int fd, short events, bool& watchWake, int milliseconds = SliceMs) const;
  // Ends the program when a signal or the user asks for it.
  void EndIfAsked() const;
  // The same question without ending anything, for waits on the way out.
  bool EndAsked() const;

 private:
  HostExit& exit_;
  std::function<bool()> abortWanted_;
};

// DOS code of a failed write to the printer.
std::uint8_t PrinterWriteError(int error);

}  // namespace platform::linux_host
