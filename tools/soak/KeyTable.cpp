/*
 * Pairs what is typed at the terminal with the bytes the remote system must get for it, in one
 * table for named keys and one for plain text. Both tables are built on the first call and live
 * until the program ends, so the spans handed out stay valid and can be kept.
 */
#include "tools/soak/KeyTable.h"

#include <array>

namespace soak {

std::span<const KeyCase> SpecialKeys() {
  // The bytes do not identify the key: C-c and NPage both give 0x03.
  static const std::vector<KeyCase> keys = {
      {"Enter", {0x0D}},        {"Escape", {0x1B}},       {"Tab", {0x09}},          {"BTab", {0x0A}},
      {"BSpace", {0x08}},       {"C-a", {0x01}},          {"C-c", {0x03}},          {"C-z", {0x1A}},
      {"Up", {0x05}},           {"Down", {0x18}},         {"Left", {0x13}},         {"Right", {0x04}},
      {"PPage", {0x12}},        {"NPage", {0x03}},        {"IC", {0x16}},           {"DC", {0x07}},
      {"Home", {0x11, 0x53}},   {"End", {0x11, 0x44}},    {"C-Home", {0x11, 0x45}}, {"C-End", {0x11, 0x58}},
      {"C-PPage", {0x11, 0x52}}, {"C-NPage", {0x11, 0x43}}, {"F1", {0x3B}},          {"F5", {0x3F}},
      {"F10", {0x44}},          {"M-a", {0x1E}},          {"M-q", {0x10}},
  };
  return keys;
}

std::span<const TypedCharacter> TypedCharacters() {
  static const std::vector<TypedCharacter> characters = [] {
    std::vector<TypedCharacter> all;
    for (char c = 'a'; c <= 'z'; ++c) all.push_back({std::string(1, c), static_cast<std::uint8_t>(c)});
    // ASCII characters have the same value in CP437, so the cast is all the conversion they need.
    for (char c : std::string("AZ09 .,;-+*#<>?")) all.push_back({std::string(1, c), static_cast<std::uint8_t>(c)});
    for (const TypedCharacter& umlaut : std::array<TypedCharacter, 7>{{{"\u00e4", 0x84},
                                                                        {"\u00f6", 0x94},
                                                                        {"\u00fc", 0x81},
                                                                        {"\u00c4", 0x8E},
                                                                        {"\u00d6", 0x99},
                                                                        {"\u00dc", 0x9A},
                                                                        {"\u00df", 0xE1}}}) {
      all.push_back(umlaut);
    }
    return all;
  }();
  return characters;
}

}  // namespace soak
