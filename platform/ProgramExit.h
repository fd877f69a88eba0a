#pragma once

namespace platform {

// Ends the program with an exit code after the host has put the terminal back.
class ProgramExit {
 public:
  virtual ~ProgramExit() = default;
  [[noreturn]] virtual void Exit(int code) = 0;
};

}  // namespace platform
