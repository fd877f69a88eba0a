#pragma once

#include <cstdint>

namespace common {

// Why the program is ending. Once a reason is set it stays, and every wait,
// loop and exchange returns at once, so the program unwinds to main, whose
// objects then put the terminal, the printer and the serial device back.
enum class StopReason : std::uint8_t {
  None,
  Quit,         // the remote system ended the session (SO or Quit)
  AbortChord,   // both Shift keys and Ctrl held during a wait for the line
  Escape,       // the escape character and a dot typed at the start of a line
  Break,        // Ctrl-C while the break check is on
  Signal,       // SIGTERM, SIGHUP, SIGINT, or the terminal hung up
  HostFailure,  // the host cannot go on (no terminal to draw on)
};

class Stop {
 public:
  static constexpr int BreakExitCode = 255;

  void Quit() { Request(StopReason::Quit, 0); }
  void AbortChord() { Request(StopReason::AbortChord, 0); }
  void Escape() { Request(StopReason::Escape, 0); }
  void Break() { Request(StopReason::Break, BreakExitCode); }
  void Signal(int signal) { Request(StopReason::Signal, 128 + signal); }
  void HostFailure(int exitCode) { Request(StopReason::HostFailure, exitCode); }

  bool Requested() const { return reason_ != StopReason::None; }
  // Every ending but the remote system's own: the picture stays as it is.
  bool Interrupted() const { return Requested() && reason_ != StopReason::Quit; }
  StopReason Reason() const { return reason_; }
  int ExitCode() const { return exitCode_; }

 private:
  // The first reason wins: a signal that arrives while the program unwinds
  // from the abort chord cannot change how it ends.
  void Request(StopReason reason, int exitCode) {
    if (Requested()) return;
    reason_ = reason;
    exitCode_ = exitCode;
  }

  StopReason reason_ = StopReason::None;
  int exitCode_ = 0;
};

}  // namespace common
