#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace soak {

// What the 80x25 screen must show: each cell's byte and whether it is
// bright, the cursor and the attribute of what comes next, by the rules of
// the PC's console (BS, CR, LF, wrap at column 80, scroll below row 25).
class ScreenModel {
 public:
  static constexpr int Columns = 80;
  static constexpr int Rows = 25;

  ScreenModel() { ClearScreen(); }

  // One byte for the console: BS, CR and LF move the cursor, every other byte is a glyph.
  void Write(std::uint8_t byte);
  void ClearScreen();
  void ClearToEndOfLine();
  void ClearToEndOfScreen();
  // Counted from 1; a position off the screen leaves the cursor.
  void MoveCursor(int column, int row);
  void SetBright(bool bright) { bright_ = bright; }

  int Column() const { return column_; }
  int Row() const { return row_; }
  // Rows as the terminal shows them: UTF-8, trailing blanks dropped.
  std::vector<std::string> Picture() const;
  // Whether the cell holds a visible glyph, and whether that is bright (both from 1).
  bool Visible(int column, int row) const;
  bool Bright(int column, int row) const { return At(column, row).bright; }

 private:
  struct Cell {
    std::uint8_t byte = ' ';
    bool bright = false;
  };
  Cell& At(int column, int row) { return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)]; }
  const Cell& At(int column, int row) const {
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
  }
  void LineFeed();

  std::array<std::array<Cell, Columns>, Rows> cells_{};
  int column_ = 1;
  int row_ = 1;
  bool bright_ = false;
};

}  // namespace soak
