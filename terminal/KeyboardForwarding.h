#pragma once

#include <array>
#include <cstdint>

namespace serial {
class SerialLink;
}

namespace terminal {

class Console;

// The PC keyboard reaches the remote system only when it asks: DC2 polls,
// DC3 takes one key. Cursor keys that become DC1 and a letter send the
// letter on the next request, since every request carries one byte.
class KeyboardForwarding {
 public:
  KeyboardForwarding(serial::SerialLink& link, Console& console);

  void ClearPendingLetters();
  void AnswerKeyPoll();
  void AnswerKeyRequest();

 private:
  struct Translation {
    std::uint8_t sent;
    int pendingLetter;  // index into PendingLetters, or -1
  };
  static Translation Translate(std::uint8_t scanCode);

  serial::SerialLink& link_;
  Console& console_;
  std::array<bool, 7> pending_{};
};

}  // namespace terminal
