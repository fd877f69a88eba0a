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
#if defined(__SSE2__)
// Bit i set where bytes[i] is one of the markers, for 16 bytes.
template <std::uint8_t... Markers>
[[gnu::always_inline]] inline unsigned MarkerMask16(const std::uint8_t* bytes) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Markers))))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

template <std::uint8_t... Markers>
[[gnu::always_inline]] inline std::size_t FindFirstOf(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    if (const unsigned mask = MarkerMask16<Markers...>(bytes + i); mask != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(mask));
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

// FindFirstOf for runs of 64 bytes or more: the first 64 are looked at in one
// step, so the search for the end of an ordinary line takes one branch.
template <std::uint8_t... Markers>
[[gnu::always_inline]] inline std::size_t FindFirstOfLong(const std::uint8_t* bytes, std::size_t count) {
#if defined(__SSE2__)
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 64; i += 16) mask |= std::uint64_t{MarkerMask16<Markers...>(bytes + i)} << i;
  if (mask != 0) return static_cast<std::size_t>(std::countr_zero(mask));
  return 64 + FindFirstOf<Markers...>(bytes + 64, count - 64);
#else
  return FindFirstOf<Markers...>(bytes, count);
#endif
}

// The first byte that is not the given one, e.g. the end of a line's indent.
template <std::uint8_t Byte>
[[gnu::always_inline]] inline std::size_t FindFirstNot(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
  while (i < count && bytes[i] == Byte) ++i;
  return i;
}

// FindFirstNot for bytes that may be read 16 past count: an indent of up to
// 15 takes one step without a branch on its length.
template <std::uint8_t Byte>
[[gnu::always_inline]] inline std::size_t FindFirstNotPadded(const std::uint8_t* bytes, std::size_t count) {
#if defined(__SSE2__)
  std::size_t i = 0;
  for (;;) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const auto others = static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Byte)))));
    if ((others & 0xFFFF) != 0 || i + 16 >= count) {
      const std::size_t found = i + static_cast<std::size_t>(std::countr_zero(others | 0x10000u));
      return found < count ? found : count;
    }
    i += 16;
  }
#else
  return FindFirstNot<Byte>(bytes, count);
#endif
}

// The first byte above 127, e.g. where a line stops being plain ASCII.
[[gnu::always_inline]] inline std::size_t FindFirstHigh(const std::uint8_t* bytes, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= count; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(block)); mask != 0) {
      return i + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
#endif
  for (; i < count; ++i) {
    if (bytes[i] >= 0x80) return i;
  }
  return count;
}

// FindFirstHigh for bytes that may be read 16 past count: no byte-wise tail.
[[gnu::always_inline]] inline std::size_t FindFirstHighPadded(const std::uint8_t* bytes, std::size_t count) {
#if defined(__SSE2__)
  for (std::size_t i = 0; i < count; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(block)); mask != 0) {
      const std::size_t found = i + static_cast<std::size_t>(std::countr_zero(mask));
      return found < count ? found : count;
    }
  }
  return count;
#else
  return FindFirstHigh(bytes, count);
#endif
}

}  // namespace packedtext
