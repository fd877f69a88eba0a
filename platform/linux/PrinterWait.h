#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "common/Stop.h"

namespace platform::linux_host {

// The printer's waits. A full pipe or a busy printer holds the terminal, as a
// DOS write to a busy printer does, but SIGTERM or SIGHUP and the abort chord
// still stop the program: every wait looks at them at least every SliceMs,
// and gives up once the program is stopping.
class PrinterWait {
 public:
  static constexpr int SliceMs = 40;

  // abortWanted (may be empty) tells whether the user holds the abort chord;
  // it then stops the program with exit code 0.
  PrinterWait(common::Stop& stop, std::function<bool()> abortWanted);

  // Hands every byte to a non-blocking descriptor; 0 or a DOS code (a write
  // fault when the program stopped before all of them went).
  std::uint8_t WriteAll(int fd, std::span<const std::uint8_t> bytes) const;
  // Waits a slice (at most SliceMs) or until fd shows one of events (fd -1: just the slice);
  // true when fd showed something. watchWake is cleared once the signal pipe woke the wait for anything but
  // an ending signal, so a pending window-size note cannot make it spin.
  bool Slice(int fd, short events, bool& watchWake, int milliseconds = SliceMs) const;
  // Stops the program when a signal or the user asks for it; true once the
  // program is being interrupted.
  bool StopIfAsked() const;
  // The same question without stopping anything, for waits on the way out,
  // where the program already stops for its own reason.
  bool EndAsked() const;

 private:
  common::Stop& stop_;
  std::function<bool()> abortWanted_;
};

// DOS code of a failed write to the printer.
std::uint8_t PrinterWriteError(int error);

}  // namespace platform::linux_host
