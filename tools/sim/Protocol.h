#pragma once

#include <cstddef>
#include <cstdint>

// What the remote system knows of the line besides its control and command codes.
namespace sim::protocol {

inline constexpr std::size_t BlockSize = 512;
// The terminal sends this byte as soon as its file dialog has cleared the screen.
inline constexpr std::uint8_t SelectFileStarted = 1;
// The handshake: the terminal tries this often before it gives up.
inline constexpr int HandshakeAttempts = 8;

}  // namespace sim::protocol
