#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ControlCodes.h"
#include "common/CountedString.h"

namespace packedtext {

// The remote system's disk access works in 512-byte blocks, and its reader
// takes them as four 128-byte records.
inline constexpr std::size_t BlockSize = 512;
inline constexpr std::size_t RecordSize = 128;
// Four reserved zero bytes, then the length field, most significant byte first.
inline constexpr std::size_t HeaderSize = 8;
inline constexpr std::size_t LengthFieldOffset = 4;

// NUL ends the text, CR ends a line, DLE starts an indent code; a plain
// text ends at CTRL-Z.
using namespace common::ascii;
// The count byte after DLE is the number of leading spaces plus this bias.
inline constexpr std::uint8_t CountBias = Sp;
inline constexpr std::size_t MaxIndent = 0xFF - CountBias;

inline constexpr std::size_t LineCapacity = 255;
using Line = common::CountedString<LineCapacity>;

}  // namespace packedtext
