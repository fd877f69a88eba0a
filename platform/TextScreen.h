#pragma once

#include <array>
#include <cstdint>

namespace platform {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;
inline constexpr std::uint8_t DefaultAttribute = 0x07;

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = DefaultAttribute;
  bool operator==(const Cell&) const = default;
};

// The text-mode video memory: what the console writes and the display shows.
// Rows and columns are 0-based here; the console's own positions are 1-based.
struct TextScreen {
  std::array<std::array<Cell, ScreenColumns>, ScreenRows> cells{};
  std::uint8_t cursorColumn = 1;  // 1..80
  std::uint8_t cursorRow = 1;     // 1..25
  // Bit r set: row r changed since the display last showed it.
  std::uint32_t dirtyRows = 0;

  void MarkDirty(int row) { dirtyRows |= 1u << row; }
  void MarkAllDirty() { dirtyRows = (1u << ScreenRows) - 1; }
};

}  // namespace platform
