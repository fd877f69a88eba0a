#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace packedtext {

// Copies and fills for the short runs of a line (rarely more than 80 bytes,
// never more than a buffer). A call into the C library for each of them
// costs more than the copy itself, so runs are moved in fixed-size pieces
// that the compiler turns into plain loads and stores; the last piece may
// overlap the one before it instead of reading past the end.
[[gnu::always_inline]] inline void CopyBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  if (count >= 16) {
    std::size_t i = 0;
    for (; i + 16 < count; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + count - 16, from + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + count - 8, from + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + count - 4, from + count - 4, 4);
  } else if (count > 0) {
    to[0] = from[0];
    to[count / 2] = from[count / 2];
    to[count - 1] = from[count - 1];
  }
}

[[gnu::always_inline]] inline void FillBytes(std::uint8_t* to, std::uint8_t value, std::size_t count) {
  std::uint8_t piece[16];
  std::memset(piece, value, sizeof piece);
  if (count >= 16) {
    std::size_t i = 0;
    for (; i + 16 < count; i += 16) std::memcpy(to + i, piece, 16);
    std::memcpy(to + count - 16, piece, 16);
  } else if (count >= 8) {
    std::memcpy(to, piece, 8);
    std::memcpy(to + count - 8, piece, 8);
  } else if (count >= 4) {
    std::memcpy(to, piece, 4);
    std::memcpy(to + count - 4, piece, 4);
  } else if (count > 0) {
    to[0] = value;
    to[count / 2] = value;
    to[count - 1] = value;
  }
}

// How far past its end a run may be read or written by the padded copies:
// with whole pieces of 16 and the first 64 bytes taken unconditionally, a
// line of ordinary length is copied without a single branch on its length,
// whose outcome would be different for nearly every line.
inline constexpr std::size_t CopyPadding = 64;

[[gnu::always_inline]] inline void CopyPadded(std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
  std::memcpy(to, from, 16);
  std::memcpy(to + 16, from + 16, 16);
  std::memcpy(to + 32, from + 32, 16);
  std::memcpy(to + 48, from + 48, 16);
  for (std::size_t i = 64; i < count; i += 16) std::memcpy(to + i, from + i, 16);
}

[[gnu::always_inline]] inline void FillPadded(std::uint8_t* to, std::uint8_t value, std::size_t count) {
  std::uint8_t piece[16];
  std::memset(piece, value, sizeof piece);
  std::memcpy(to, piece, 16);
  for (std::size_t i = 16; i < count; i += 16) std::memcpy(to + i, piece, 16);
}

}  // namespace packedtext
