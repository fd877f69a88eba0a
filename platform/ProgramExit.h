#pragma once

#include <cstdlib>

namespace platform {

// Ends the program with an exit code after the host has put the terminal back.
class ProgramExit {
 public:
  virtual ~ProgramExit() = default;
  [[noreturn]] void Exit(int code) {
    End(code);
    std::abort();  // an End that returns is a broken host layer
  }

 protected:
  virtual void End(int code) = 0;
};

}  // namespace platform
