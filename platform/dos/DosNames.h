#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// DOS's upper case for file names in code page 437: a-z and the accented
// letters that have a capital (ü -> Ü 0x9A, ä -> Ä, ö -> Ö, é, å, æ, ç, ñ).
std::uint8_t DosUpper(std::uint8_t byte);
std::string DosUpper(std::string_view text);

// Characters DOS allows in an 8.3 name.
bool IsShortNameCharacter(std::uint8_t byte);
// A base of 1-8 and an optional extension of 1-3 such characters; case is not looked at.
bool IsShortName(std::string_view name);

enum class DosDevice { None, Nul, Console, Printer, Absent };
// DOS knows its devices by the part of the last name before the first dot,
// in every directory: NUL, NUL.TXT and C:\TEXTE\NUL.TXT are all NUL. Absent
// stands for devices this host has nothing behind (AUX, COM1-4, LPT2-3, CLOCK$).
DosDevice DeviceNamed(std::string_view component);

struct ParsedDosName {
  int drive = -1;  // 0 = A; -1 when the name has no drive
  bool absolute = false;
  std::vector<std::string> parts;  // "." and ".." kept, empty and blank parts dropped
};

// Splits a DOS name. As with DOS's ASCIIZ names a NUL byte ends it; '/'
// separates like '\'; blanks ending the base or the extension are dropped
// ("TOP .TXT " is TOP.TXT); a trailing dot is dropped (FOO. is FOO). Wildcards
// are allowed in the last part only when patternLast. DosPathNotFound for a name
// DOS would refuse (control characters, "<>|, a misplaced ':', "...").
std::uint8_t ParseDosName(std::string_view name, bool patternLast, ParsedDosName& out);

// DOS's match of a search pattern (? and *, "*.*") against an 8.3 name,
// done field by field as DOS does on its 11-byte form.
bool MatchesPattern(std::string_view pattern, std::string_view shortName);

}  // namespace platform::dos
