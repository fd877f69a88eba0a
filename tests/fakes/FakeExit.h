#pragma once

#include "platform/ProgramExit.h"

namespace fakes {

// Thrown where the program would end, so a test can see the exit code.
struct ExitCalled {
  int code;
};

class FakeExit : public platform::ProgramExit {
 protected:
  void End(int code) override { throw ExitCalled{code}; }
};

}  // namespace fakes
