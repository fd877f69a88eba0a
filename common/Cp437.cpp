/*
 * Translates between CP437 bytes, Unicode code points and UTF-8 on the basis of two glyph tables,
 * one for bytes below 0x20 and one for bytes from 0x80 up. Single characters go through the tables
 * directly, by a search, or through a reverse table built on first use. The string conversions
 * decode or encode one character at a time on top of these, and treat control codes as text rather
 * than as glyphs.
 */
#include "common/Cp437.h"

#include <array>

namespace common {
namespace {

// Indexed by the byte itself; entry 0 is a blank, so NUL and space share U+0020.
constexpr std::array<char32_t, 32> LowGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

// Indexed by byte - 0x80, so 0x81 takes entry 1, U+00FC.
constexpr std::array<char32_t, 128> HighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The CP437 byte of a character as text; none for control characters.
std::optional<std::uint8_t> PrintableCp437(std::optional<char32_t> character) {
  if (!character) return std::nullopt;
  std::optional<std::uint8_t> byte = UnicodeToCp437(*character);
  // The search also finds the low glyphs: U+263A gives byte 1, which in text would be a control
  // code, so such results are refused here.
  if (!byte || *byte < 0x20 || *byte == 0x7F) return std::nullopt;
  return byte;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t byte) {
  if (byte < 0x20) return LowGlyphs[byte];
  if (byte == 0x7F) return 0x2302;
  if (byte < 0x80) return byte;
  return HighGlyphs[byte - 0x80];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t character) {
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  // Only characters from 0x80 on get this far, so starting at 1 loses nothing: byte 0 stands for
  // U+0020.
  for (int byte = 1; byte < 256; ++byte) {
    if (Cp437ToUnicode(static_cast<std::uint8_t>(byte)) == character) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

std::uint8_t TextCp437(char32_t character) {
  // Every printable CP437 character lies below U+2600, so one table holds them all.
  static const auto table = [] {
    std::array<std::uint8_t, 0x2600> bytes{};
    for (std::size_t c = 0; c < 0x80; ++c) bytes[c] = static_cast<std::uint8_t>(c);
    // The glyphs of bytes 0x01-0x1F are not entered, so U+2022 yields 0 although the screen can
    // show it as byte 7.
    for (int byte = 0x80; byte < 0x100; ++byte) bytes[HighGlyphs[byte - 0x80]] = static_cast<std::uint8_t>(byte);
    return bytes;
  }();
  return character < table.size() ? table[character] : 0;
}

void AppendUtf8(std::string& out, char32_t c) {
  auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+2550 becomes E2 95 90: the top 4 bits, then two groups of 6.
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

std::optional<char32_t> TakeUtf8(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  auto lead = static_cast<unsigned char>(text[0]);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || text.size() < static_cast<std::size_t>(length)) {
    // Dropping just the lead byte lets decoding resume at the next one, and guarantees that loops
    // running until the text is empty come to an end.
    text.remove_prefix(1);
    return std::nullopt;
  }
  // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) {
      text.remove_prefix(1);
      return std::nullopt;
    }
    c = (c << 6) | (next & 0x3F);
  }
  text.remove_prefix(length);
  return c;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Going through the glyph table here would turn a CR into U+266A.
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  return out;
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const std::optional<std::uint8_t> byte = PrintableCp437(TakeUtf8(utf8));
    if (!byte) return std::nullopt;
    out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, char missing) {
  std::string out;
  while (!utf8.empty()) {
    const std::optional<std::uint8_t> byte = PrintableCp437(TakeUtf8(utf8));
    // A valid character without a CP437 form costs one `missing`, but a broken sequence costs one
    // per byte dropped: a trailing E2 95 gives two.
    out.push_back(byte ? static_cast<char>(*byte) : missing);
  }
  return out;
}

}  // namespace common
