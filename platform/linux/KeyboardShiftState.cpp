#include "platform/linux/KeyboardShiftState.h"

#include <cstdlib>

#include "platform/linux/EvdevShiftState.h"
#include "platform/linux/VtShiftState.h"
#include "platform/linux/X11ShiftState.h"

namespace platform::linux_host {

KeyboardShiftState::KeyboardShiftState(std::vector<std::unique_ptr<ShiftStateSource>> sources)
    : sources_(std::move(sources)) {
  CollectChangeFds();
}

// A source may drop a descriptor whose device went away, so the list is
// gathered again after every change.
void KeyboardShiftState::CollectChangeFds() {
  changeFds_.clear();
  for (const auto& source : sources_) {
    for (int fd : source->ChangeFds()) changeFds_.push_back(fd);
  }
}

KeyboardShiftState KeyboardShiftState::Open(const char* inputDirectory) {
  std::vector<std::unique_ptr<ShiftStateSource>> sources;
  if (auto vt = VtShiftState::Open()) sources.push_back(std::move(vt));
  if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
    if (auto x11 = X11ShiftState::Open(display)) sources.push_back(std::move(x11));
  }
  if (auto evdev = EvdevShiftState::Open(inputDirectory)) sources.push_back(std::move(evdev));
  return KeyboardShiftState(std::move(sources));
}

std::uint8_t KeyboardShiftState::Read() {
  std::uint8_t held = 0;
  for (const auto& source : sources_) held |= source->Read();
  return held;
}

void KeyboardShiftState::TakeChanges() {
  for (const auto& source : sources_) source->TakeChanges();
  CollectChangeFds();
}

bool KeyboardShiftState::NeedsPolling() const {
  for (const auto& source : sources_) {
    if (source->NeedsPolling()) return true;
  }
  return false;
}

}  // namespace platform::linux_host
