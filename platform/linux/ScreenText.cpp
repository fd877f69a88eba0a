/*
 * Turns a screen of cells into terminal text by first finding the last row and column that show
 * something, then writing glyphs with a colour sequence only where the style differs from the cell
 * before.
 */
#include "platform/linux/ScreenText.h"

#include "common/Cp437.h"
#include "platform/linux/ScreenStyle.h"

namespace platform::linux_host {
namespace {

bool ShowsNothing(const Cell& cell, int colours) {
  bool blank = cell.character == 0x00 || cell.character == ' ' || cell.character == 0xFF;
  CellStyle style = StyleOf(cell.attribute, colours);
  return blank && style.background < 0 && !style.reverse;
}

int UsedColumns(const std::array<Cell, ScreenColumns>& row, int colours) {
  int used = ScreenColumns;
  while (used > 0 && ShowsNothing(row[used - 1], colours)) --used;
  return used;
}

// The leading 0 clears the previous style, so nothing carries over from it: bold with foreground
// 12 and default background gives ESC[0;1;94m.
void AppendSgr(std::string& out, const CellStyle& style) {
  out += "\x1b[0";
  if (style.bold) out += ";1";
  if (style.reverse) out += ";7";
  if (style.foreground >= 8) {
    out += ";9" + std::to_string(style.foreground - 8);
  } else if (style.foreground >= 0) {
    out += ";3" + std::to_string(style.foreground);
  }
  if (style.background >= 0) out += ";4" + std::to_string(style.background);
  out += 'm';
}

}  // namespace

std::string ScreenAsText(const TextScreen& screen, int colours) {
  int rows = ScreenRows;
  while (rows > 0 && UsedColumns(screen.cells[rows - 1], colours) == 0) --rows;
  std::string out;
  const CellStyle plain;
  for (int r = 0; r < rows; ++r) {
    const auto& row = screen.cells[r];
    // Rows are independent: each begins plain, which holds because a row ending in another style
    // is reset before its line break.
    CellStyle current = plain;
    for (int c = 0, used = UsedColumns(row, colours); c < used; ++c) {
      CellStyle style = StyleOf(row[c].attribute, colours);
      if (style != current) AppendSgr(out, style);
      current = style;
      common::AppendUtf8(out, CellGlyph(row[c].character));
    }
    if (current != plain) out += "\x1b[0m";
    out += "\r\n";
  }
  return out;
}

}  // namespace platform::linux_host
