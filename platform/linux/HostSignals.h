#pragma once

#include "common/Stop.h"

namespace platform::linux_host {

// SIGTERM, SIGHUP and SIGINT end the program cleanly; SIGWINCH reports a new
// window size; SIGPIPE and SIGXFSZ are ignored, so that their writes fail.
// Handlers only note the signal and wake any poll that watches WakeFd(); the
// waits of the host layer act on it.
class HostSignals {
 public:
  static void Install();
  // Readable after any of the signals arrived; drained by TakeResize.
  static int WakeFd();
  // The ending signal that arrived, or 0.
  static int TerminationSignal();
  // Turns an ending signal that arrived into the program's stop; every wait
  // of the host layer calls it. True once the program is stopping.
  static bool StopOnSignal(common::Stop& stop);
  // True once per window-size change.
  static bool TakeResize();
};

}  // namespace platform::linux_host
