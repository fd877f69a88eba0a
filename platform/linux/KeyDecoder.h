#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/ConsoleDevice.h"

namespace platform::linux_host {

// What the front of the terminal's input bytes means as a PC key.
struct DecodedKey {
  enum class Kind {
    Key,         // key holds the key; length bytes were used
    Incomplete,  // the bytes may be the start of a longer sequence: wait for more
    Skip,        // length bytes mean no PC key (unknown sequence, no CP437 form)
    Modifier,    // a Shift or Ctrl key went down or up (kitty's keyboard protocol)
  };
  Kind kind = Kind::Skip;
  std::size_t length = 0;
  BiosKey key{};
  // For Modifier: the BIOS shift-state bit (uart8250::ShiftLeft, ShiftRight,
  // ShiftCtrl) and whether the key went down; rightCtrl tells the two Ctrl keys apart.
  std::uint8_t shiftBit = 0;
  bool rightCtrl = false;
  bool pressed = false;
  // For Skip: the bytes were the start of a sequence too long to be a key;
  // its remaining parameter bytes and its final byte belong to it and are dropped too.
  bool runsOn = false;
};

// Decodes the sequences that xterm, tmux, screen, rxvt and the Linux console
// send (CSI and SS3 keys with xterm modifiers, ESC-prefixed Alt, UTF-8), and
// kitty's keyboard protocol (event types, keys as codes, associated text), into
// the keys a PC BIOS would give. With complete set, nothing more will come
// (the escape delay has run out), so a lone ESC is the Esc key.
DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, bool complete);

// The BIOS scan code of Alt with an ASCII key (letters in either case,
// digits, punctuation of the US layout, Backspace, Tab, Enter); 0 for none.
std::uint8_t AltScanCode(std::uint8_t ascii);

}  // namespace platform::linux_host
