/*
 * Merges several shift-state sources into one that answers like a single source. Open collects
 * those the host offers and owns them, while included ones are only borrowed. Each query or change
 * notice goes through ForEach, which visits the owned sources first.
 */
#include "platform/linux/KeyboardShiftState.h"

#include <cstdlib>

#include "platform/linux/EvdevShiftState.h"
#include "platform/linux/VtShiftState.h"
#include "platform/linux/X11ShiftState.h"

namespace platform::linux_host {

KeyboardShiftState::KeyboardShiftState(std::vector<std::unique_ptr<ShiftStateSource>> sources)
    : sources_(std::move(sources)) {}

// Const here covers the vectors, not the sources they point to, so Read and TakeChanges can use it
// as well.
template <typename Visit>
void KeyboardShiftState::ForEach(Visit visit) const {
  for (const auto& source : sources_) visit(*source);
  for (ShiftStateSource* source : borrowed_) visit(*source);
}

// Gathered for every wait: a source may drop a descriptor whose device went
// away, and the terminal's is watched only while its key queue has room.
std::span<const int> KeyboardShiftState::ChangeFds() const {
  // The returned span views this member, so it holds only until the next call.
  changeFds_.clear();
  ForEach([this](const ShiftStateSource& source) {
    for (int fd : source.ChangeFds()) changeFds_.push_back(fd);
  });
  return changeFds_;
}

KeyboardShiftState KeyboardShiftState::Open(const char* inputDirectory) {
  std::vector<std::unique_ptr<ShiftStateSource>> sources;
  if (auto vt = VtShiftState::Open()) sources.push_back(std::move(vt));
  // An empty DISPLAY counts as unset.
  if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
    if (auto x11 = X11ShiftState::Open(display)) sources.push_back(std::move(x11));
  }
  if (auto evdev = EvdevShiftState::Open(inputDirectory)) sources.push_back(std::move(evdev));
  return KeyboardShiftState(std::move(sources));
}

std::uint8_t KeyboardShiftState::Read() {
  std::uint8_t held = 0;
  ForEach([&held](ShiftStateSource& source) { held |= source.Read(); });
  return held;
}

void KeyboardShiftState::TakeChanges() {
  ForEach([](ShiftStateSource& source) { source.TakeChanges(); });
}

bool KeyboardShiftState::NeedsPolling() const {
  bool polling = false;
  // Once one source needs polling, the rest are not asked.
  ForEach([&polling](const ShiftStateSource& source) { polling = polling || source.NeedsPolling(); });
  return polling;
}

}  // namespace platform::linux_host
