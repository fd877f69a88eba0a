#pragma once

#include <functional>
#include <vector>

#include "platform/ProgramExit.h"

namespace platform::linux_host {

// Ends the program after the host layer has put the terminal back. Every wait
// of the host layer calls ExitOnSignal so that SIGTERM and SIGHUP end it too.
class HostExit : public ProgramExit {
 public:
  // Run in reverse order of registration, once, on every exit path.
  void AtExit(std::function<void()> cleanup) { cleanups_.push_back(std::move(cleanup)); }
  // Ends the program when an ending signal arrived (exit code 128 + signal).
  void ExitOnSignal();

 protected:
  void End(int code) override;

 private:
  void RunCleanups();
  std::vector<std::function<void()>> cleanups_;
};

}  // namespace platform::linux_host
