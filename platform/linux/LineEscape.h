#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/ConsoleDevice.h"

namespace platform::linux_host {

// The way out that cu and ssh offer: the escape character typed first on a
// line, then a dot. It needs nothing from the remote system, so it still
// works when that has stopped answering. The escape character is held back
// until the next key tells what it was: a dot ends the session, the escape
// character again is one escape character, any other key lets both through.
class LineEscape {
 public:
  static constexpr std::uint8_t DefaultCharacter = '~';

  // Without a character nothing is held back and nothing ends the session.
  explicit LineEscape(std::optional<std::uint8_t> character = std::nullopt) : character_(character) {}

  struct Passed {
    std::array<BiosKey, 2> keys{};
    std::size_t count = 0;
  };
  // What a typed key lets through to the program, in order.
  Passed Take(BiosKey key);

  // The escape and the dot were typed: the user wants out.
  bool Typed() const { return typed_; }
  std::optional<std::uint8_t> Character() const { return character_; }

 private:
  static bool Is(BiosKey key, std::uint8_t character) { return key.scanCode == 0 && key.character == character; }

  std::optional<std::uint8_t> character_;
  bool lineStart_ = true;  // the session's first key starts a line too
  bool holding_ = false;
  bool typed_ = false;
};

}  // namespace platform::linux_host
