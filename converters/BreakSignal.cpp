#include "converters/BreakSignal.h"

#include <signal.h>
#include <unistd.h>

namespace converters {
namespace {

constexpr int BreakExitCode = 255;

// The one ending below main in all three programs, and only this async-signal-safe
// call can make it from a handler: a converter holds nothing that a destructor
// would have to put back, and the break must end it even inside a blocking read.
void OnBreak(int) { ::_exit(BreakExitCode); }

}  // namespace

void InstallBreakHandler() {
  struct sigaction previous {};
  sigaction(SIGINT, nullptr, &previous);
  if (previous.sa_handler != SIG_IGN) {
    struct sigaction action {};
    action.sa_handler = OnBreak;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace converters
