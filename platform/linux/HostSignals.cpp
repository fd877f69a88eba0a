#include "platform/linux/HostSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform::linux_host {
namespace {

// Signal handlers can reach nothing but process-wide state.
volatile sig_atomic_t terminationSignal = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t signalled = 0;  // set before the pipe is written, so a clear one needs no read
int wakePipe[2] = {-1, -1};

void Wake() {
  signalled = 1;
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t ignored = write(wakePipe[1], &byte, 1);
  errno = saved;
}

void OnTerminate(int signal) {
  if (terminationSignal == 0) terminationSignal = signal;
  Wake();
}

void OnResize(int) {
  resized = 1;
  Wake();
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void HostSignals::Install() {
  if (wakePipe[0] >= 0) return;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  Handle(SIGTERM, OnTerminate);
  Handle(SIGHUP, OnTerminate);
  Handle(SIGINT, OnTerminate);
  Handle(SIGWINCH, OnResize);
  Handle(SIGPIPE, SIG_IGN);
  // A file that reaches the size limit (ulimit -f) must give a short write,
  // which the file commands report as a full disk, not end the terminal.
  Handle(SIGXFSZ, SIG_IGN);
}

int HostSignals::WakeFd() { return wakePipe[0]; }

int HostSignals::TerminationSignal() { return terminationSignal; }

bool HostSignals::StopOnSignal(common::Stop& stop) {
  if (terminationSignal != 0) stop.Signal(terminationSignal);
  return stop.Requested();
}

bool HostSignals::TakeResize() {
  if (signalled == 0) return false;
  signalled = 0;
  char drain[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
  }
  if (terminationSignal != 0) Wake();  // keep the pipe readable for every later wait
  bool was = resized != 0;
  resized = 0;
  return was;
}

}  // namespace platform::linux_host
