/*
 * Keeps the picture an 80x25 text console must show, cell by cell, as bytes and cursor or clearing
 * commands come in. Write puts glyphs at the cursor and passes line ends to LineFeed, which
 * scrolls once the last row is reached. The cursor stays within 1 to Columns and 1 to Rows between
 * calls, and At relies on that because it does not check its arguments.
 */
#include "tools/soak/ScreenModel.h"

#include "common/ControlCodes.h"
#include "common/Cp437.h"

namespace soak {

void ScreenModel::Write(std::uint8_t byte) {
  switch (byte) {
    case common::ascii::Bs:
      if (column_ > 1) --column_;
      return;
    case common::ascii::Cr:
      column_ = 1;
      return;
    case common::ascii::Lf:
      LineFeed();
      return;
    default:
      At(column_, row_) = {byte, bright_};
      // The wrap comes at once, not with the next glyph: a byte put in column 80 of row 25 already
      // scrolls the screen.
      if (++column_ > Columns) {
        column_ = 1;
        LineFeed();
      }
  }
}

void ScreenModel::LineFeed() {
  if (row_ < Rows) {
    ++row_;
    return;
  }
  // From the top down, so that each row is copied up before it is overwritten itself.
  for (std::size_t row = 1; row < Rows; ++row) cells_[row - 1] = cells_[row];
  cells_[Rows - 1].fill({' ', bright_});
}

void ScreenModel::ClearScreen() {
  for (auto& row : cells_) row.fill({' ', bright_});
  column_ = 1;
  row_ = 1;
}

void ScreenModel::ClearToEndOfLine() {
  // The cursor does not move; blanks take the current intensity, as in the other clears.
  for (int column = column_; column <= Columns; ++column) At(column, row_) = {' ', bright_};
}

void ScreenModel::ClearToEndOfScreen() {
  ClearToEndOfLine();
  for (int row = row_ + 1; row <= Rows; ++row) {
    for (int column = 1; column <= Columns; ++column) At(column, row) = {' ', bright_};
  }
}

void ScreenModel::MoveCursor(int column, int row) {
  if (column < 1 || column > Columns || row < 1 || row > Rows) return;
  column_ = column;
  row_ = row;
}

bool ScreenModel::Visible(int column, int row) const {
  std::uint8_t byte = At(column, row).byte;
  return byte != ' ' && byte != 0x00;  // NUL shows as a blank
}

std::vector<std::string> ScreenModel::Picture() const {
  std::vector<std::string> rows;
  for (const auto& cells : cells_) {
    std::string text;
    for (const Cell& cell : cells) common::AppendUtf8(text, common::Cp437ToUnicode(cell.byte));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

}  // namespace soak
