/*
 * Decodes UTF-8 and turns lines into CP437. Decide settles the character set from the first high
 * byte on, by asking Utf8SequenceAt whether a valid sequence begins there. FromUtf8 copies ASCII
 * runs whole and maps each decoded character between them to one byte.
 */
#include "packedtext/PlainCharset.h"

#include "common/Cp437.h"

namespace packedtext {

std::size_t Utf8SequenceAt(const std::uint8_t* bytes, std::size_t count, char32_t& character) {
  const std::uint8_t lead = bytes[0];
  std::size_t length;
  std::uint8_t low = 0x80;  // the range of the second byte, narrowed where
  std::uint8_t high = 0xBF;  // overlong forms, surrogates and values past U+10FFFF lie
  if (lead < 0x80) {
    character = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The count is checked first, so bytes[1] is read only when it exists.
  if (count < length || bytes[1] < low || bytes[1] > high) return 0;
  // The mask strips the length bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (bytes[i] & 0x3F);
  }
  character = c;
  return length;
}

void PlainCharset::Decide(std::span<const std::uint8_t> fromFirstHigh) {
  char32_t ignored;
  charset_ = Utf8SequenceAt(fromFirstHigh.data(), fromFirstHigh.size(), ignored) != 0 ? Charset::Utf8 : Charset::Cp437;
}

IndentedLine PlainCharset::FromUtf8(std::span<const std::uint8_t> text, std::size_t ascii, std::size_t lineNumber) {
  converted_.Clear();
  const std::uint8_t* bytes = text.data();
  const std::size_t count = text.size();
  std::size_t i = 0;
  for (;;) {
    converted_.Append(bytes + i, ascii);
    i += ascii;
    if (i == count || converted_.Length() == LineCapacity) break;
    char32_t character = 0;
    const std::size_t length = Utf8SequenceAt(bytes + i, count - i, character);
    std::uint8_t byte = length != 0 ? common::TextCp437(character) : 0;
    // A NUL in the text is copied with its ASCII run, so 0 is free to mean no character here.
    if (byte == 0) {
      // A malformed byte is as little a CP437 character as a missing one.
      byte = '?';
      if (unmapped_++ == 0) firstUnmappedLine_ = lineNumber;
    }
    converted_.Push(byte);
    // After a malformed byte just that byte is passed: E2 41 becomes '?' and 'A'.
    i += length != 0 ? length : 1;
    ascii = FindFirstHigh(bytes + i, count - i);
  }
  return {0, converted_.Bytes(), false};
}

}  // namespace packedtext
