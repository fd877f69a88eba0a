#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace soak {

// A key as tmux types it and the bytes the remote system must get for it,
// one DC3 request per byte.
struct KeyCase {
  std::string key;  // a tmux key name
  std::vector<std::uint8_t> sent;
};

// Cursor, editing and function keys, with and without Ctrl and Alt; those
// that give DC1 and a letter among them.
std::span<const KeyCase> SpecialKeys();

// Characters typed as text, with the byte each gives (UTF-8 typed, CP437 sent).
struct TypedCharacter {
  std::string utf8;
  std::uint8_t sent;
};
std::span<const TypedCharacter> TypedCharacters();

}  // namespace soak
