#pragma once

#include <cstddef>
#include <cstdint>

namespace common {

// The byte after DC1: which extended command the remote system asks for.
// Bytes from CommandCodeCount on name no command.
enum class CommandCode : std::uint8_t {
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

inline constexpr std::size_t CommandCodeCount = 15;

}  // namespace common
