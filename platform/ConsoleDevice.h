#pragma once

#include <cstdint>

namespace platform {

// A key as the BIOS gives it: a character, or character 0 and a scan code.
struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
  bool operator==(const BiosKey&) const = default;
};

// The PC's screen, keyboard and speaker as a device. The console's rules
// (cursor, wrap, scroll, attributes) live in the core; the device only shows
// the TextScreen it was given and delivers keys.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  // Text written before the first full-screen operation, as a stream at the
  // terminal's own cursor (CP437 bytes; CR and LF move as usual).
  virtual void Teletype(std::uint8_t byte) = 0;
  // The first full-screen operation: from now on the device shows the screen.
  virtual void TakeOver() = 0;
  // Shows what changed on the screen. Called whenever the program is about to wait.
  virtual void Refresh() = 0;
  // The console's own short beep (BEL written as text).
  virtual void Beep() = 0;
  // Sounds the speaker and returns after the duration.
  virtual void Tone(std::uint16_t hertz, std::uint16_t milliseconds) = 0;
  virtual bool KeyWaiting() = 0;  // never waits
  virtual BiosKey WaitKey() = 0;  // shows the picture, then waits for a key
};

}  // namespace platform
