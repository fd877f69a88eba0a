#pragma once

#include <cstdint>

// The bytes of the line as the remote system uses them.
namespace sim::protocol {

inline constexpr std::uint8_t Bel = 0x07;
inline constexpr std::uint8_t Bs = 0x08;
inline constexpr std::uint8_t Lf = 0x0A;
inline constexpr std::uint8_t Vt = 0x0B;
inline constexpr std::uint8_t Ff = 0x0C;
inline constexpr std::uint8_t Cr = 0x0D;
inline constexpr std::uint8_t So = 0x0E;
inline constexpr std::uint8_t Dc1 = 0x11;
inline constexpr std::uint8_t Dc2 = 0x12;
inline constexpr std::uint8_t Dc3 = 0x13;
inline constexpr std::uint8_t Esc = 0x1B;
inline constexpr std::uint8_t Gs = 0x1D;

// Command codes that follow DC1.
enum class Command : std::uint8_t {
  ScreenSize = 0,
  PrintByte = 1,
  PrinterReopen = 2,
  ReadBlock = 3,
  WriteBlock = 4,
  OpenFile = 5,
  CreateFile = 6,
  CloseFile = 7,
  EraseFile = 8,
  GetStatus = 9,
  SetCursor = 10,
  Quit = 11,
  SelectFile = 12,
  DimText = 13,
  BrightText = 14,
};

inline constexpr std::size_t BlockSize = 512;
// The terminal sends this byte as soon as its file dialog has cleared the screen.
inline constexpr std::uint8_t SelectFileStarted = 1;
// The handshake: the terminal tries this often before it gives up.
inline constexpr int HandshakeAttempts = 8;

}  // namespace sim::protocol
