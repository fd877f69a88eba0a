/*
 * Parses DOS path names and compares search patterns with 8.3 names. ParseDosName takes off a
 * drive letter, splits the rest at separators, strips blank padding and then has CheckPart judge
 * each part, which may also shorten it. MatchesPattern brings pattern and name into the same
 * 11-byte form with ToFcb and compares them byte by byte. Matching and device lookup both fold
 * case through DosUpper, so they agree on accented letters too.
 */
#include "platform/dos/DosNames.h"

#include <cstring>
#include <utility>

#include "platform/DosServices.h"

namespace platform::dos {
namespace {

struct CasePair {
  std::uint8_t lower;
  std::uint8_t upper;
};

constexpr std::array<CasePair, 8> AccentedCapitals = {
    {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}}};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool AllDots(std::string_view part) { return part.find_first_not_of('.') == std::string_view::npos; }

// DOS pads both fields of its 11-byte form with blanks, so blanks at the end
// of the base or of the extension are padding and name the same file.
void DropFieldPadding(std::string& part) {
  while (!part.empty() && part.back() == ' ') part.pop_back();
  std::size_t dot = part.find('.');
  if (dot == std::string::npos) return;
  // Only blanks directly before the first dot go: in "TOP .TXT" the dot is at 4 and baseEnd stops
  // at 3, so one character is erased.
  std::size_t baseEnd = dot;
  while (baseEnd > 0 && part[baseEnd - 1] == ' ') --baseEnd;
  part.erase(baseEnd, dot - baseEnd);
}

std::uint8_t CheckPart(std::string& part, bool isLast, bool patternLast) {
  // Parts are never empty here, so up to two dots means "." or "..". They must return before
  // trailing dots are stripped below, which would leave nothing of them.
  if (AllDots(part)) return part.size() <= 2 ? DosOk : DosPathNotFound;
  for (std::size_t i = 0; i < part.size(); ++i) {
    auto c = static_cast<std::uint8_t>(part[i]);
    // The test against 0x20 comes first and catches a zero byte, which strchr would otherwise find
    // as the end of its string.
    if (c < 0x20 || c == 0x7F || std::strchr("\"<>|", c) != nullptr) return DosPathNotFound;
    if ((c == '*' || c == '?') && !(isLast && patternLast)) return DosPathNotFound;
    // A colon passes only as the final character of a device name in the last part, as in "CON:".
    bool deviceColon = isLast && i + 1 == part.size() && DeviceNamed(part) != DosDevice::None;
    if (c == ':' && !deviceColon) return DosPathNotFound;
  }
  if (!(isLast && patternLast)) {
    while (!part.empty() && part.back() == '.') part.pop_back();
  }
  return DosOk;
}

using Fcb = std::array<std::uint8_t, 11>;

void FillField(std::uint8_t* field, std::size_t width, std::string_view text) {
  for (std::size_t i = 0; i < width && i < text.size(); ++i) {
    // A star fills the rest of its field and ends it, so in the base "A*B" becomes A and seven
    // '?', and the B has no effect.
    if (text[i] == '*') {
      for (std::size_t j = i; j < width; ++j) field[j] = '?';
      return;
    }
    field[i] = DosUpper(static_cast<std::uint8_t>(text[i]));
  }
}

Fcb ToFcb(std::string_view name) {
  Fcb fcb;
  fcb.fill(' ');
  // Split at the first dot, ".." would become a blank base with a dot as its extension and "."
  // nothing but blanks, so both go whole into the base field.
  if (name == "." || name == "..") {
    FillField(fcb.data(), 8, name);
    return fcb;
  }
  std::size_t dot = name.find('.');
  FillField(fcb.data(), 8, name.substr(0, dot));
  if (dot != std::string_view::npos) FillField(fcb.data() + 8, 3, name.substr(dot + 1));
  return fcb;
}

}  // namespace

std::uint8_t DosUpper(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - 'a' + 'A');
  for (const CasePair& pair : AccentedCapitals) {
    if (pair.lower == byte) return pair.upper;
  }
  return byte;
}

std::string DosUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(DosUpper(static_cast<std::uint8_t>(c)));
  return out;
}

bool IsShortNameCharacter(std::uint8_t byte) {
  if (byte >= 0x80) return true;
  if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
  return byte != 0 && std::strchr("!#$%&'()-@^_`{}~", byte) != nullptr;
}

bool IsShortName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // "FOO." is refused here. A second dot fails in the loop below, since it ends up in ext and is
  // not an allowed character.
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (std::string_view field : {base, ext}) {
    for (char c : field) {
      if (!IsShortNameCharacter(static_cast<std::uint8_t>(c))) return false;
    }
  }
  return true;
}

DosDevice DeviceNamed(std::string_view component) {
  if (!component.empty() && component.back() == ':') component.remove_suffix(1);
  std::string base = DosUpper(component.substr(0, component.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "NUL") return DosDevice::Nul;
  if (base == "CON") return DosDevice::Console;
  if (base == "PRN" || base == "LPT1") return DosDevice::Printer;
  for (const char* absent : {"AUX", "COM1", "COM2", "COM3", "COM4", "LPT2", "LPT3", "CLOCK$"}) {
    if (base == absent) return DosDevice::Absent;
  }
  return DosDevice::None;
}

std::uint8_t ParseDosName(std::string_view name, bool patternLast, ParsedDosName& out) {
  // After an error out may still hold a drive and some parts, so its content counts only with
  // DosOk.
  out = ParsedDosName{};
  name = name.substr(0, name.find('\0'));
  if (name.size() >= 2 && name[1] == ':') {
    std::uint8_t letter = DosUpper(static_cast<std::uint8_t>(name[0]));
    if (letter < 'A' || letter > 'Z') return DosPathNotFound;
    out.drive = letter - 'A';
    name.remove_prefix(2);
  }
  out.absolute = !name.empty() && IsSeparator(name.front());
  std::size_t start = 0;
  // start may equal the size, after a final separator or for an empty name; substr then gives an
  // empty part, which is dropped, and end + 1 ends the loop.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string part(name.substr(start, end - start));
    DropFieldPadding(part);
    if (!part.empty()) out.parts.push_back(std::move(part));
    start = end + 1;
  }
  // Checking waits for the whole split because CheckPart must know which part is last: in
  // "A\*.TXT\" that is still "*.TXT".
  for (std::size_t i = 0; i < out.parts.size(); ++i) {
    std::uint8_t error = CheckPart(out.parts[i], i + 1 == out.parts.size(), patternLast);
    if (error != DosOk) return error;
  }
  return DosOk;
}

bool MatchesPattern(std::string_view pattern, std::string_view shortName) {
  Fcb wanted = ToFcb(pattern);
  Fcb name = ToFcb(shortName);
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // A '?' also matches a padding blank, so "A?.TXT" finds A.TXT and "*.*" finds names without an
    // extension.
    if (wanted[i] != '?' && wanted[i] != name[i]) return false;
  }
  return true;
}

}  // namespace platform::dos
