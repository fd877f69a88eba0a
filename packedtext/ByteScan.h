#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace packedtext {

// Finds the first of a few marker bytes in a run of text, eight bytes at a
// time: the converters spend most of their time looking for the next CR.
// Returns count when none occurs.
template <std::uint8_t... Markers>
std::size_t FindFirstOf(const std::uint8_t* bytes, std::size_t count) {
  constexpr std::uint64_t Ones = 0x0101010101010101ULL;
  constexpr std::uint64_t Highs = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    // A byte of word ^ (m * Ones) is zero exactly where word holds m.
    const std::uint64_t hits = ((((word ^ (Markers * Ones)) - Ones) & ~(word ^ (Markers * Ones))) | ...) & Highs;
    if (hits != 0) {
      // Only bytes above the first real match can show false hits.
      if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(hits) / 8;
      break;
    }
  }
  for (; i < count; ++i) {
    if (((bytes[i] == Markers) || ...)) return i;
  }
  return count;
}

}  // namespace packedtext
