#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// Code page 437 and Unicode, for the screen (every byte a glyph, control codes
// included; NUL draws nothing and so is a blank) and for host file names.
char32_t Cp437ToUnicode(std::uint8_t byte);
// The CP437 byte of a character; the control glyphs of 0x01-0x1F and 0x7F
// map back too. None when the character has no CP437 form.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);

// The same for text, through a table: 0 for a character with no printable
// CP437 form (ASCII's control characters have theirs, themselves).
std::uint8_t TextCp437(char32_t character);

void AppendUtf8(std::string& out, char32_t character);
// Decodes one UTF-8 character from the front of text and removes it; none for
// a malformed or incomplete sequence (one byte is then removed).
std::optional<char32_t> TakeUtf8(std::string_view& text);

// Text (names, messages) rather than screen cells: ASCII stays as it is,
// control codes included, and each byte from 0x80 on is its character.
std::string Cp437ToUtf8(std::string_view cp437);
// UTF-8 text in CP437; none when a character has no printable CP437 form
// (control characters have none) or the text is not UTF-8.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);
// The same with `missing` in place of each such character.
std::string Utf8ToCp437(std::string_view utf8, char missing);

}  // namespace common
