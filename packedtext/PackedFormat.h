#pragma once

#include <cstddef>
#include <cstdint>

#include "common/CountedString.h"

namespace packedtext {

// The remote system's disk access works in 512-byte blocks, and its reader
// takes them as four 128-byte records.
inline constexpr std::size_t BlockSize = 512;
inline constexpr std::size_t RecordSize = 128;
// Four reserved zero bytes, then the length field, most significant byte first.
inline constexpr std::size_t HeaderSize = 8;
inline constexpr std::size_t LengthFieldOffset = 4;

inline constexpr std::uint8_t Nul = 0x00;  // ends the text
inline constexpr std::uint8_t Lf = 0x0A;
inline constexpr std::uint8_t Cr = 0x0D;   // ends a line
inline constexpr std::uint8_t Dle = 0x10;  // starts an indent code
inline constexpr std::uint8_t CtrlZ = 0x1A;
inline constexpr std::uint8_t Sp = 0x20;
// The count byte after DLE is the number of leading spaces plus this bias.
inline constexpr std::uint8_t CountBias = Sp;
inline constexpr std::size_t MaxIndent = 0xFF - CountBias;

inline constexpr std::size_t LineCapacity = 255;
using Line = common::CountedString<LineCapacity>;

}  // namespace packedtext
