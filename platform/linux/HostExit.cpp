/*
 * Runs the registered cleanups, last one first, before the process exits.
 */
#include "platform/linux/HostExit.h"

#include <cstdlib>

#include "platform/linux/HostSignals.h"

namespace platform::linux_host {

void HostExit::RunCleanups() {
  // Emptied first, so a cleanup that ends the program cannot start them again.
  auto cleanups = std::move(cleanups_);
  cleanups_.clear();
  for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it) (*it)();
}

void HostExit::End(int code) {
  RunCleanups();
  std::exit(code);
}

void HostExit::ExitOnSignal() {
  if (int signal = HostSignals::TerminationSignal(); signal != 0) Exit(128 + signal);
}

}  // namespace platform::linux_host
