#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace packedtext {

// Finds the first of a few marker bytes in a run of text, sixteen bytes at a
// time where the processor has SSE2 and eight elsewhere: the converters spend
// most of their time looking for the next CR. Returns count when none occurs.
template <std::uint8_t... Markers>
std::size_t FindFirstOf(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Markers))))), ...);
    if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
    }
  }
#endif
  constexpr std::uint64_t Ones = 0x0101010101010101ULL;
  constexpr std::uint64_t Highs = 0x8080808080808080ULL;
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
