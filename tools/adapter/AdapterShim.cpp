// An LD_PRELOAD interposer that makes one pty slave behave like a USB serial
// adapter towards the program that opens it: every modem-line request takes
// the time of a USB control transfer and then succeeds, with the lines kept
// here (a pty has none), and every change is reported to the simulator, which
// plays the remote system's CTS from it. The serial flags (low latency) are
// kept too, or refused as some drivers refuse them. Only ioctl is interposed:
// glibc's termios calls reach the kernel without it, so they stay untouched.
//
// It runs inside the program under test, possibly in a signal handler, so it
// uses only system calls and atomics once loaded; with its variables unset it
// forwards every call unchanged.
#include <dlfcn.h>
#include <linux/serial.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

#include "tools/adapter/AdapterReport.h"

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

enum class SerialMode { Accept, RefuseSet, Refuse };

IoctlFunction realIoctl = nullptr;
bool enabled = false;
char devicePath[PATH_MAX];
std::atomic<bool> deviceKnown{false};
std::atomic<dev_t> deviceNumber{0};
bool reporting = false;
sockaddr_un reportAddress{};
long long modemNs = 1'000'000;
SerialMode serialMode = SerialMode::Accept;

std::atomic<int> modemLines{0};
std::atomic<int> serialFlags{0};
std::atomic<std::uint32_t> sequence{0};
std::atomic<int> reportFd{-1};

constexpr int ModelledLines = TIOCM_DTR | TIOCM_RTS;

__attribute__((constructor)) void Load() {
  realIoctl = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
  const char* device = getenv(adapter::DeviceVariable);
  if (device == nullptr || *device == '\0' || strlen(device) >= sizeof devicePath) return;
  strcpy(devicePath, device);
  if (const char* report = getenv(adapter::ReportVariable);
      report != nullptr && *report != '\0' && strlen(report) < sizeof reportAddress.sun_path) {
    reportAddress.sun_family = AF_UNIX;
    strcpy(reportAddress.sun_path, report);
    reporting = true;
  }
  double ms = adapter::DefaultModemMs;
  if (const char* text = getenv(adapter::ModemMsVariable); text != nullptr && *text != '\0') {
    char* end = nullptr;
    double value = strtod(text, &end);
    if (end != text && *end == '\0' && value >= 0 && value < 10'000) ms = value;
  }
  modemNs = static_cast<long long>(ms * 1e6);
  if (const char* mode = getenv(adapter::SerialVariable); mode != nullptr) {
    if (strcmp(mode, "refuse-set") == 0) serialMode = SerialMode::RefuseSet;
    if (strcmp(mode, "refuse") == 0) serialMode = SerialMode::Refuse;
  }
  enabled = true;
}

int Forward(int fd, unsigned long request, void* argument) {
  if (realIoctl != nullptr) return realIoctl(fd, request, argument);
  return static_cast<int>(syscall(SYS_ioctl, fd, request, argument));
}

bool IsModelled(unsigned long request) {
  switch (request) {
    case TIOCMBIS:
    case TIOCMBIC:
    case TIOCMSET:
    case TIOCMGET:
    case TIOCGSERIAL:
    case TIOCSSERIAL:
      return true;
    default:
      return false;
  }
}

// By device number, so that every descriptor of the device counts (a reopen
// after an outage gets a new one) and no other descriptor does.
bool IsDevice(int fd) {
  if (!deviceKnown.load(std::memory_order_acquire)) {
    struct stat info {};
    if (stat(devicePath, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    deviceNumber.store(info.st_rdev, std::memory_order_relaxed);
    deviceKnown.store(true, std::memory_order_release);
  }
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == deviceNumber.load();
}

std::int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// A control transfer blocks the caller for its whole length, signals or not.
void Transfer() {
  if (modemNs <= 0) return;
  std::int64_t until = Now() + modemNs;
  timespec deadline{static_cast<time_t>(until / 1'000'000'000), static_cast<long>(until % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

int ReportSocket() {
  int fd = reportFd.load(std::memory_order_acquire);
  if (fd >= 0) return fd;
  fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // A simulator that stopped reading must not hang the program for ever.
  timeval patience{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  int expected = -1;
  if (!reportFd.compare_exchange_strong(expected, fd)) {
    close(fd);
    return expected;
  }
  return fd;
}

void Report(adapter::ReportKind kind, int before, int after) {
  if (!reporting) return;
  adapter::Report report{adapter::ReportMagic,
                         sequence.fetch_add(1),
                         kind,
                         static_cast<std::uint32_t>(before),
                         static_cast<std::uint32_t>(after),
                         static_cast<std::uint32_t>(getpid()),
                         Now()};
  int fd = ReportSocket();
  if (fd < 0) return;
  sendto(fd, &report, sizeof report, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&reportAddress),
         sizeof reportAddress);
}

int SetLines(unsigned long request, const int* bits) {
  const int wanted = *bits & ModelledLines;
  // A request that names neither line reaches no device, as in the drivers.
  if (request != TIOCMSET && wanted == 0) return 0;
  Transfer();
  int before = modemLines.load();
  int after = 0;
  do {
    after = request == TIOCMBIS ? (before | wanted) : request == TIOCMBIC ? (before & ~wanted) : wanted;
  } while (!modemLines.compare_exchange_weak(before, after));
  Report(adapter::ReportKind::ModemLines, before, after);
  return 0;
}

int GetSerial(serial_struct* serial) {
  if (serialMode == SerialMode::Refuse) {
    errno = EINVAL;
    return -1;
  }
  memset(serial, 0, sizeof *serial);
  serial->type = PORT_16550A;
  serial->baud_base = 3'000'000;
  serial->close_delay = 50;
  serial->closing_wait = 3000;
  serial->flags = serialFlags.load();
  return 0;
}

int SetSerial(const serial_struct* serial) {
  if (serialMode != SerialMode::Accept) {
    errno = EINVAL;
    return -1;
  }
  Transfer();
  int before = serialFlags.exchange(serial->flags);
  Report(adapter::ReportKind::SerialFlags, before, serial->flags);
  return 0;
}

int Modelled(unsigned long request, void* argument) {
  if (argument == nullptr) {
    errno = EFAULT;
    return -1;
  }
  switch (request) {
    case TIOCMGET:
      Transfer();
      *static_cast<int*>(argument) = modemLines.load();
      return 0;
    case TIOCGSERIAL:
      return GetSerial(static_cast<serial_struct*>(argument));
    case TIOCSSERIAL:
      return SetSerial(static_cast<const serial_struct*>(argument));
    default:
      return SetLines(request, static_cast<const int*>(argument));
  }
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (!enabled || !IsModelled(request)) return Forward(fd, request, argument);
  const int savedErrno = errno;
  if (!IsDevice(fd)) {
    errno = savedErrno;
    return Forward(fd, request, argument);
  }
  errno = savedErrno;
  int result = Modelled(request, argument);
  if (result == 0) errno = savedErrno;
  return result;
}
