#include "platform/linux/KeyDecoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "common/ControlCodes.h"
#include "common/Cp437.h"
#include "platform/Uart8250.h"

namespace platform::linux_host {
namespace {

using common::ascii::Esc;

// Beyond this a sequence is garbage, not a key still arriving.
constexpr std::size_t LongestSequence = 32;

enum class Named { Up, Down, Right, Left, Home, End, Centre, Ins, Del, PgUp, PgDn, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 };

struct ScanCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

// The enhanced keyboard's codes, in the order of Named.
constexpr std::array<ScanCodes, 23> ScanTable = {{
    {0x48, 0x48, 0x8D, 0x98}, {0x50, 0x50, 0x91, 0xA0}, {0x4D, 0x4D, 0x74, 0x9D}, {0x4B, 0x4B, 0x73, 0x9B},
    {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F}, {0x4C, 0x4C, 0x8F, 0x00}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3}, {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1}, {0x3B, 0x54, 0x5E, 0x68},
    {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C},
    {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
}};

// xterm's modifier parameter is 1 + these bits; Meta counts as Alt.
constexpr int ShiftBit = 1, AltBit = 2, CtrlBit = 4, MetaBit = 8;

DecodedKey KeyOf(std::size_t length, std::uint8_t character, std::uint8_t scanCode = 0) {
  return {DecodedKey::Kind::Key, length, BiosKey{character, scanCode}};
}

DecodedKey SkipOf(std::size_t length) { return {DecodedKey::Kind::Skip, length, {}}; }

DecodedKey Incomplete() { return {DecodedKey::Kind::Incomplete, 0, {}}; }

DecodedKey NamedKey(std::size_t length, Named name, int modifiers) {
  const ScanCodes& codes = ScanTable[static_cast<std::size_t>(name)];
  std::uint8_t scan = (modifiers & (AltBit | MetaBit))   ? codes.alt
                      : (modifiers & CtrlBit)             ? codes.ctrl
                      : (modifiers & ShiftBit)            ? codes.shift
                                                          : codes.plain;
  return KeyOf(length, 0, scan != 0 ? scan : codes.plain);
}

// Fields are separated by ';', a field's parts by ':' (kitty: the modifiers'
// event type, the text's further code points).
struct Parameters {
  std::array<int, 4> values{};
  std::array<int, 4> seconds{};  // each field's second part; 0 when it has none
  std::array<int, 4> parts{};    // how many parts each field has
  int count = 0;
  bool privateMarker = false;

  int Modifiers(int index) const { return count > index && values[index] > 0 ? values[index] - 1 : 0; }
  // kitty's event type: 1 press, 2 repeat, 3 release.
  int Event() const { return count > 1 && seconds[1] > 0 ? seconds[1] : 1; }
};

constexpr int ReleaseEvent = 3;

// kitty's codes for keys that have no character (private use area).
constexpr int KittyFirstKeypad = 57399, KittyLastKeypad = 57427;
constexpr int KittyLeftShift = 57441, KittyLeftControl = 57442, KittyRightShift = 57447, KittyRightControl = 57448;
constexpr int KittyFirstPrivate = 57344, KittyLastPrivate = 63743;


std::optional<Named> LetterKey(std::uint8_t final) {
  switch (final) {
    case 'A': return Named::Up;
    case 'B': return Named::Down;
    case 'C': return Named::Right;
    case 'D': return Named::Left;
    case 'E': case 'G': return Named::Centre;
    case 'F': return Named::End;
    case 'H': return Named::Home;
    case 'P': return Named::F1;
    case 'Q': return Named::F2;
    case 'R': return Named::F3;
    case 'S': return Named::F4;
    default: return std::nullopt;
  }
}

std::optional<Named> TildeKey(int number) {
  switch (number) {
    case 1: case 7: return Named::Home;
    case 2: return Named::Ins;
    case 3: return Named::Del;
    case 4: case 8: return Named::End;
    case 5: return Named::PgUp;
    case 6: return Named::PgDn;
    case 11: return Named::F1;
    case 12: return Named::F2;
    case 13: return Named::F3;
    case 14: return Named::F4;
    case 15: return Named::F5;
    case 17: return Named::F6;
    case 18: return Named::F7;
    case 19: return Named::F8;
    case 20: return Named::F9;
    case 21: return Named::F10;
    case 23: return Named::F11;
    case 24: return Named::F12;
    default: return std::nullopt;
  }
}

// The Linux console and rxvt send Shift+F3..F10 as F13..F20 (their Shift+F1/F2 are F11/F12).
std::optional<Named> ShiftedFunctionKey(int number) {
  switch (number) {
    case 25: return Named::F3;
    case 26: return Named::F4;
    case 28: return Named::F5;
    case 29: return Named::F6;
    case 31: return Named::F7;
    case 32: return Named::F8;
    case 33: return Named::F9;
    case 34: return Named::F10;
    default: return std::nullopt;
  }
}

// A character with modifiers, as the CSI-u and modifyOtherKeys reports give it.
DecodedKey CodePointKey(std::size_t length, int code, int modifiers) {
  if (code <= 0 || code > 0x10FFFF) return SkipOf(length);
  if (modifiers & (AltBit | MetaBit)) {
    std::uint8_t scan = code < 0x80 ? AltScanCode(static_cast<std::uint8_t>(code)) : 0;
    return scan != 0 ? KeyOf(length, 0, scan) : SkipOf(length);
  }
  if (code == '\t' && (modifiers & ShiftBit)) return KeyOf(length, 0, 0x0F);
  if ((modifiers & CtrlBit) && ((code >= 'a' && code <= 'z') || (code >= '@' && code <= '_')))
    return KeyOf(length, static_cast<std::uint8_t>(code & 0x1F));
  if (code == 0x7F) return KeyOf(length, 0x08);
  std::optional<std::uint8_t> byte = common::UnicodeToCp437(static_cast<char32_t>(code));
  return byte ? KeyOf(length, *byte) : SkipOf(length);
}

DecodedKey ModifierOf(std::size_t length, std::uint8_t bit, bool right, bool pressed) {
  DecodedKey decoded{DecodedKey::Kind::Modifier, length, {}};
  decoded.shiftBit = bit;
  decoded.rightCtrl = right;
  decoded.pressed = pressed;
  return decoded;
}

// The keypad as kitty names it: 0-9 . / * - + Enter = , then the keys of the
// keypad without NumLock, Left ... Begin.
DecodedKey KittyKeypadKey(std::size_t length, int code, int modifiers) {
  static constexpr std::string_view Characters = "0123456789./*-+\r=,";
  const auto at = static_cast<std::size_t>(code - KittyFirstKeypad);
  if (at < Characters.size()) return CodePointKey(length, static_cast<unsigned char>(Characters[at]), modifiers);
  static constexpr std::array<Named, 11> Moves = {Named::Left, Named::Right, Named::Up,   Named::Down,
                                                  Named::PgUp, Named::PgDn,  Named::Home, Named::End,
                                                  Named::Ins,  Named::Del,   Named::Centre};
  return NamedKey(length, Moves[at - Characters.size()], modifiers);
}

// A key as kitty reports it with every key as a code: the text it types when
// there is one and no Ctrl or Alt changes it, else the key's own code.
DecodedKey KittyCodeKey(std::size_t length, const Parameters& p) {
  const int code = p.values[0];
  const bool pressed = p.Event() != ReleaseEvent;
  switch (code) {
    case KittyLeftShift: return ModifierOf(length, platform::uart8250::ShiftLeft, false, pressed);
    case KittyRightShift: return ModifierOf(length, platform::uart8250::ShiftRight, false, pressed);
    case KittyLeftControl: return ModifierOf(length, platform::uart8250::ShiftCtrl, false, pressed);
    case KittyRightControl: return ModifierOf(length, platform::uart8250::ShiftCtrl, true, pressed);
    default: break;
  }
  if (!pressed) return SkipOf(length);
  const int modifiers = p.Modifiers(1);
  if (code >= KittyFirstKeypad && code <= KittyLastKeypad) return KittyKeypadKey(length, code, modifiers);
  if (code >= KittyFirstPrivate && code <= KittyLastPrivate) return SkipOf(length);  // Caps Lock, media keys, ...
  const bool text = p.count > 2 && p.values[2] > 0 && p.parts[2] == 1;
  if (text && (modifiers & (CtrlBit | AltBit | MetaBit)) == 0) return CodePointKey(length, p.values[2], 0);
  return CodePointKey(length, code, modifiers);
}

// No key has a code beyond Unicode's, nor modifiers beyond kitty's eight bits.
bool Plausible(const Parameters& p) {
  for (int i = 0; i < p.count && i < static_cast<int>(p.values.size()); ++i) {
    if (p.values[i] > 0x10FFFF || p.seconds[i] > 0x10FFFF) return false;
  }
  return p.count < 2 || p.values[1] <= 256;
}

DecodedKey CsiKey(std::size_t length, const Parameters& p, std::uint8_t final) {
  if (p.privateMarker || !Plausible(p)) return SkipOf(length);
  if (final == 'u') return KittyCodeKey(length, p);
  if (p.Event() == ReleaseEvent) return SkipOf(length);
  if (final == 'Z') return KeyOf(length, 0, 0x0F);
  if (final == '~' && p.values[0] == 27) return CodePointKey(length, p.values[2], p.Modifiers(1));
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    // rxvt names the modifiers by the final byte instead of a parameter.
    int modifiers = final == '^' ? CtrlBit : final == '$' ? ShiftBit : final == '@' ? CtrlBit | ShiftBit : p.Modifiers(1);
    if (std::optional<Named> name = TildeKey(p.values[0])) return NamedKey(length, *name, modifiers);
    if (std::optional<Named> name = ShiftedFunctionKey(p.values[0])) return NamedKey(length, *name, modifiers | ShiftBit);
    return SkipOf(length);
  }
  if (final >= 'a' && final <= 'd') return NamedKey(length, *LetterKey(static_cast<std::uint8_t>(final - 0x20)), ShiftBit);
  std::optional<Named> name = LetterKey(final);
  return name ? NamedKey(length, *name, p.Modifiers(1)) : SkipOf(length);
}

// An SS3 key may carry its modifier as its only parameter (ESC O 5 P).
DecodedKey Ss3Key(std::size_t length, const Parameters& p, std::uint8_t final) {
  if (!Plausible(p)) return SkipOf(length);
  int modifiers = p.count >= 2 ? p.Modifiers(1) : p.Modifiers(0);
  if (final == 'M') return KeyOf(length, 0x0D);
  // rxvt's Ctrl+arrows.
  if (final >= 'a' && final <= 'd') return NamedKey(length, *LetterKey(static_cast<std::uint8_t>(final - 0x20)), CtrlBit);
  if (final >= 'j' && final <= 'o' && final != 'n') return KeyOf(length, static_cast<std::uint8_t>("*+,-./"[final - 'j']));
  // The application keypad's other keys, read as terminfo names them (ka1 Home ... kc3 PgDn).
  static constexpr std::array<Named, 10> Keypad = {Named::Ins,  Named::End,    Named::Down,  Named::PgDn, Named::Left,
                                                   Named::Centre, Named::Right, Named::Home, Named::Up,   Named::PgUp};
  if (final == 'n') return NamedKey(length, Named::Del, modifiers);
  if (final >= 'p' && final <= 'y') return NamedKey(length, Keypad[final - 'p'], modifiers);
  std::optional<Named> name = LetterKey(final);
  return name ? NamedKey(length, *name, modifiers) : SkipOf(length);
}

bool IsFinal(std::uint8_t byte, bool rxvtFinals) {
  return (byte >= 0x40 && byte <= 0x7E) || (rxvtFinals && byte == '$');
}

// ESC, an introducer at bytes[1], parameters and one final byte.
DecodedKey ControlSequence(std::span<const std::uint8_t> bytes, bool complete) {
  bool csi = bytes[1] == '[';
  if (csi && bytes.size() >= 3 && bytes[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A..E
    if (bytes.size() < 4) return complete ? SkipOf(3) : Incomplete();
    if (bytes[3] >= 'A' && bytes[3] <= 'E') return NamedKey(4, static_cast<Named>(static_cast<int>(Named::F1) + bytes[3] - 'A'), 0);
    return SkipOf(4);
  }
  Parameters p;
  bool inNumber = false;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    std::uint8_t b = bytes[i];
    if (IsFinal(b, csi && inNumber)) {
      p.count += inNumber ? 1 : 0;
      return csi ? CsiKey(i + 1, p, b) : Ss3Key(i + 1, p, b);
    }
    if (b < 0x20 || b > 0x7E) return SkipOf(i);
    if (i + 1 >= LongestSequence) {
      DecodedKey runaway = SkipOf(i);
      runaway.runsOn = true;
      return runaway;
    }
    if (b >= '0' && b <= '9') {
      if (p.count < static_cast<int>(p.values.size())) {
        const auto field = static_cast<std::size_t>(p.count);
        int part = std::max(p.parts[field], 1);
        p.parts[field] = part;
        int* value = part == 1 ? &p.values[field] : part == 2 ? &p.seconds[field] : nullptr;
        if (value != nullptr) *value = *value > 0xFFFFF ? 0xFFFFFF : *value * 10 + (b - '0');
      }
      inNumber = true;
    } else if (b == ';') {
      ++p.count;
      inNumber = true;  // an empty parameter still counts
    } else if (b == ':') {
      if (p.count < static_cast<int>(p.values.size())) {
        const auto field = static_cast<std::size_t>(p.count);
        p.parts[field] = std::max(p.parts[field], 1) + 1;
      }
      inNumber = true;
    } else if (b >= 0x3C && b <= 0x3F) {
      p.privateMarker = true;
    }
  }
  if (!complete) return Incomplete();
  // Nothing more came: ESC [ or ESC O alone was Alt with that key; a cut-off sequence is dropped.
  if (bytes.size() == 2) return KeyOf(2, 0, AltScanCode(bytes[1]));
  return SkipOf(bytes.size());
}

DecodedKey EscapeKey(std::span<const std::uint8_t> bytes, bool complete) {
  if (bytes.size() == 1) return complete ? KeyOf(1, Esc) : Incomplete();
  std::uint8_t next = bytes[1];
  if (next == '[' || next == 'O') return ControlSequence(bytes, complete);
  if (next == '\t') return KeyOf(2, 0, 0x0F);  // the Linux console's Shift+Tab
  std::uint8_t scan = next < 0x80 ? AltScanCode(next) : 0;
  if (scan != 0) return KeyOf(2, 0, scan);
  return KeyOf(1, Esc);  // Esc, then whatever follows as a key of its own
}

DecodedKey Utf8Key(std::span<const std::uint8_t> bytes, bool complete) {
  std::uint8_t lead = bytes[0];
  std::size_t expected = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  if (bytes.size() < expected && !complete) {
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      if ((bytes[i] & 0xC0) != 0x80) return SkipOf(i);
    }
    return Incomplete();
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t before = text.size();
  std::optional<char32_t> character = common::TakeUtf8(text);
  std::size_t used = before - text.size();
  if (!character) return SkipOf(used);
  std::optional<std::uint8_t> byte = common::UnicodeToCp437(*character);
  return byte ? KeyOf(used, *byte) : SkipOf(used);
}

}  // namespace

std::uint8_t AltScanCode(std::uint8_t ascii) {
  static constexpr std::string_view Rows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static constexpr std::uint8_t RowStarts[] = {0x10, 0x1E, 0x2B};
  if (ascii >= 'A' && ascii <= 'Z') ascii = static_cast<std::uint8_t>(ascii - 'A' + 'a');
  for (int row = 0; row < 3; ++row) {
    std::size_t at = Rows[row].find(static_cast<char>(ascii));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(RowStarts[row] + at);
  }
  if (ascii >= '1' && ascii <= '9') return static_cast<std::uint8_t>(0x78 + ascii - '1');
  switch (ascii) {
    case '0': return 0x81;
    case '-': return 0x82;
    case '=': return 0x83;
    case 0x08: case 0x7F: return 0x0E;
    case '\t': return 0xA5;
    case '\r': return 0x1C;
    default: return 0;
  }
}

DecodedKey DecodeKey(std::span<const std::uint8_t> bytes, bool complete) {
  if (bytes.empty()) return Incomplete();
  std::uint8_t first = bytes[0];
  if (first == Esc) return EscapeKey(bytes, complete);
  if (first == 0x7F) return KeyOf(1, 0x08);  // the Backspace key of most terminals
  if (first == 0x00) return KeyOf(1, 0, 0x03);  // Ctrl+Space and Ctrl+2, as on the PC
  if (first < 0x80) return KeyOf(1, first);
  return Utf8Key(bytes, complete);
}

}  // namespace platform::linux_host
