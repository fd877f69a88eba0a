#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The control codes of the line, the screen and the files, by their ASCII names.
namespace common::ascii {

inline constexpr std::uint8_t Nul = 0x00;
inline constexpr std::uint8_t CtrlC = 0x03;
inline constexpr std::uint8_t Bel = 0x07;
inline constexpr std::uint8_t Bs = 0x08;
inline constexpr std::uint8_t Tab = 0x09;
inline constexpr std::uint8_t Lf = 0x0A;
inline constexpr std::uint8_t Vt = 0x0B;
inline constexpr std::uint8_t Ff = 0x0C;
inline constexpr std::uint8_t Cr = 0x0D;
inline constexpr std::uint8_t So = 0x0E;
inline constexpr std::uint8_t Dle = 0x10;
inline constexpr std::uint8_t Dc1 = 0x11;
inline constexpr std::uint8_t Dc2 = 0x12;
inline constexpr std::uint8_t Dc3 = 0x13;
inline constexpr std::uint8_t CtrlZ = 0x1A;
inline constexpr std::uint8_t Esc = 0x1B;
inline constexpr std::uint8_t Gs = 0x1D;
inline constexpr std::uint8_t Sp = 0x20;
inline constexpr std::uint8_t Del = 0x7F;

struct NamedCode {
  std::uint8_t code;
  std::string_view name;
};

// The codes the byte stream from the remote system acts on, under the names
// a byte trace shows for them.
inline constexpr std::array<NamedCode, 12> LineCodes = {{
    {Nul, "NUL"},
    {Bel, "BEL"},
    {Bs, "BS"},
    {Lf, "LF"},
    {Vt, "VT"},
    {Ff, "FF"},
    {Cr, "CR"},
    {So, "SO"},
    {Dc1, "DC1"},
    {Dc2, "DC2"},
    {Dc3, "DC3"},
    {Gs, "GS"},
}};

// The name of a line code; empty for any other byte.
constexpr std::string_view LineCodeName(std::uint8_t byte) {
  for (const NamedCode& entry : LineCodes) {
    if (entry.code == byte) return entry.name;
  }
  return {};
}

}  // namespace common::ascii
