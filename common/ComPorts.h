#pragma once

#include <array>
#include <cstdint>

namespace common {

// Where the PC's serial ports COM1..COM4 sit in the I/O space.
inline constexpr std::array<std::uint16_t, 4> ComBaseAddresses = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

}  // namespace common
