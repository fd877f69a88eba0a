#pragma once

#include <cstddef>
#include <cstdint>

#include "common/ControlCodes.h"

// The bytes of the line as the remote system uses them.
namespace sim::protocol {

using common::ascii::Bel;
using common::ascii::Bs;
using common::ascii::Lf;
using common::ascii::Vt;
using common::ascii::Ff;
using common::ascii::Cr;
using common::ascii::So;
using common::ascii::Dc1;
using common::ascii::Dc2;
using common::ascii::Dc3;
using common::ascii::Esc;
using common::ascii::Gs;

inline constexpr std::size_t BlockSize = 512;
// The terminal sends this byte as soon as its file dialog has cleared the screen.
inline constexpr std::uint8_t SelectFileStarted = 1;
// The handshake: the terminal tries this often before it gives up.
inline constexpr int HandshakeAttempts = 8;

}  // namespace sim::protocol
