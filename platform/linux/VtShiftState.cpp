#include "platform/linux/VtShiftState.h"

#include <fcntl.h>
#include <linux/keyboard.h>
#include <linux/tiocl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/Uart8250.h"

namespace platform::linux_host {
namespace {

bool QueryShiftState(int fd, unsigned& state) {
  char request = TIOCL_GETSHIFTSTATE;
  if (ioctl(fd, TIOCLINUX, &request) != 0) return false;
  state = static_cast<unsigned char>(request);
  return true;
}

}  // namespace

std::unique_ptr<VtShiftState> VtShiftState::Open() {
  int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  unsigned state = 0;
  if (!QueryShiftState(fd, state)) {
    close(fd);
    return nullptr;
  }
  return std::unique_ptr<VtShiftState>(new VtShiftState(fd));
}

VtShiftState::~VtShiftState() { close(fd_); }

std::uint8_t VtShiftState::Read() {
  unsigned state = 0;
  return QueryShiftState(fd_, state) ? BiosBits(state) : 0;
}

std::uint8_t VtShiftState::BiosBits(unsigned consoleState) {
  using namespace platform::uart8250;
  auto held = [consoleState](int bit) { return (consoleState & (1u << bit)) != 0; };
  std::uint8_t bits = 0;
  // A plain Shift does not say which key it is; counting it as the left one
  // keeps Ctrl with one Shift from ever looking like the chord.
  if (held(KG_SHIFT) || held(KG_SHIFTL)) bits |= ShiftLeft;
  if (held(KG_SHIFTR)) bits |= ShiftRight;
  if (held(KG_CTRL) || held(KG_CTRLL) || held(KG_CTRLR)) bits |= ShiftCtrl;
  return bits;
}

}  // namespace platform::linux_host
