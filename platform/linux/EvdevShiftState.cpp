/*
 * Reports which Shift and Ctrl keys are held, merged over several keyboards. Open keeps a
 * descriptor for each suitable device, Read asks the kernel for the keys held now, and TakeChanges
 * empties the event queues that made the descriptors readable. The object owns the descriptors and
 * closes them when a device fails or at its end.
 */
#include "platform/linux/EvdevShiftState.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/Uart8250.h"

namespace platform::linux_host {
namespace {

using KeyBits = std::array<unsigned char, KEY_MAX / 8 + 1>;

// Key 42 is bit 2 of byte 5.
bool Has(const KeyBits& bits, int key) { return (bits[key / 8] & (1 << (key % 8))) != 0; }

bool IsKeyboard(int fd) {
  KeyBits keys{};
  // This asks which keys the device has, not which are held.
  if (ioctl(fd, EVIOCGBIT(EV_KEY, keys.size()), keys.data()) < 0) return false;
  return Has(keys, KEY_LEFTSHIFT) && Has(keys, KEY_RIGHTSHIFT) && Has(keys, KEY_LEFTCTRL);
}

}  // namespace

std::unique_ptr<EvdevShiftState> EvdevShiftState::Open(const char* directory) {
  DIR* dir = opendir(directory);
  if (dir == nullptr) return nullptr;
  std::vector<int> fds;
  while (dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "event", 5) != 0 || fds.size() == MaxKeyboards) continue;
    std::string path = std::string(directory) + "/" + entry->d_name;
    // Without O_NONBLOCK, the draining loop in TakeChanges would block once the queue is empty.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    if (IsKeyboard(fd)) {
      fds.push_back(fd);
    } else {
      close(fd);
    }
  }
  closedir(dir);
  if (fds.empty()) return nullptr;
  return std::unique_ptr<EvdevShiftState>(new EvdevShiftState(std::move(fds)));
}

EvdevShiftState::~EvdevShiftState() {
  for (int fd : fds_) close(fd);
}

std::uint8_t EvdevShiftState::Read() {
  using namespace platform::uart8250;
  std::uint8_t bits = 0;
  for (int fd : fds_) {
    KeyBits held{};
    if (ioctl(fd, EVIOCGKEY(held.size()), held.data()) < 0) continue;
    // Bits are only added, so Shift on one keyboard and Ctrl on another count together.
    if (Has(held, KEY_LEFTSHIFT)) bits |= ShiftLeft;
    if (Has(held, KEY_RIGHTSHIFT)) bits |= ShiftRight;
    if (Has(held, KEY_LEFTCTRL) || Has(held, KEY_RIGHTCTRL)) bits |= ShiftCtrl;
  }
  return bits;
}

// The events themselves are not needed (the key state is asked for whole),
// but they must be taken or the descriptor stays readable.
void EvdevShiftState::TakeChanges() {
  // Goes backwards because Drop moves the later entries down.
  for (std::size_t i = fds_.size(); i-- > 0;) {
    std::array<input_event, 64> events;
    ssize_t got;
    // A full buffer may mean more events are waiting; a shorter read or an error ends the loop.
    while ((got = read(fds_[i], events.data(), sizeof events)) == static_cast<ssize_t>(sizeof events)) {
    }
    // A keyboard that was unplugged would keep every poll awake.
    if (got < 0 && errno != EAGAIN && errno != EINTR) Drop(i);
  }
}

// Spans obtained from ChangeFds before this call are stale afterwards.
void EvdevShiftState::Drop(std::size_t index) {
  close(fds_[index]);
  fds_.erase(fds_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace platform::linux_host
