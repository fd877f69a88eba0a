/*
 * Keeps the picture as an array of cells, which writes change and mark dirty, under a cursor that
 * counts from 1 while the array counts from 0. Until the first clear or cursor move, characters
 * also go to the device's teletype; from then on the device is taken over and only the cells carry
 * the text. Output stops on an interruption, whereas keys and tones stop on any stop request.
 */
#include "terminal/Console.h"

#include <algorithm>
#include <array>

#include "common/ControlCodes.h"

namespace terminal {

using namespace common::ascii;

namespace {

constexpr std::uint8_t Intensity = 0x08;
constexpr std::uint8_t Blink = 0x80;
constexpr int Columns = platform::ScreenColumns;
constexpr int Rows = platform::ScreenRows;

}  // namespace

Console::Console(platform::TextScreen& screen, platform::ConsoleDevice& device, common::Stop& stop)
    : screen_(screen), device_(device), stop_(stop) {}

void Console::Start() {
  const platform::Cell& under = screen_.cells[screen_.cursorRow - 1][screen_.cursorColumn - 1];
  attribute_ = static_cast<std::uint8_t>(under.attribute & ~Blink);
}

// Text before the first full-screen operation is a plain stream at the
// terminal's cursor, so a message on a bad start leaves the shell's screen alone.
void Console::FullScreen() {
  if (fullScreen_) return;
  fullScreen_ = true;
  device_.TakeOver();
  screen_.MarkAllDirty();
}

// Both arguments count from 0, so callers subtract 1 from cursor positions.
void Console::BlankCells(int row, int fromColumn) {
  auto& cells = screen_.cells[row];
  std::fill(cells.begin() + fromColumn, cells.end(), platform::Cell{' ', attribute_});
  screen_.MarkDirty(row);
}

void Console::ClearScreen() {
  if (stop_.Interrupted()) return;
  FullScreen();
  for (int row = 0; row < Rows; ++row) BlankCells(row, 0);
  screen_.cursorColumn = 1;
  screen_.cursorRow = 1;
}

void Console::ClearToEndOfLine() {
  if (stop_.Interrupted()) return;
  FullScreen();
  BlankCells(screen_.cursorRow - 1, screen_.cursorColumn - 1);
}

void Console::MoveCursor(std::uint8_t column, std::uint8_t row) {
  if (stop_.Interrupted()) return;
  FullScreen();
  // A position off the screen leaves the cursor where it was, though the switch to full screen has
  // already happened.
  if (column < 1 || column > Columns || row < 1 || row > Rows) return;
  screen_.cursorColumn = column;
  screen_.cursorRow = row;
}

void Console::LineDown() {
  if (screen_.cursorRow < Rows) {
    ++screen_.cursorRow;
    return;
  }
  // Copying from the top down reads each row before it is overwritten. The cursor stays on the
  // last row and keeps its column.
  for (int row = 0; row + 1 < Rows; ++row) screen_.cells[row] = screen_.cells[row + 1];
  BlankCells(Rows - 1, 0);
  screen_.MarkAllDirty();
}

void Console::WriteChar(std::uint8_t byte) {
  if (stop_.Interrupted()) return;
  // BEL returns ahead of the teletype call, so the device gets it once, as a beep.
  if (byte == Bel) {
    device_.Beep();
    return;
  }
  if (!fullScreen_) device_.Teletype(byte);
  switch (byte) {
    case Bs:
      if (screen_.cursorColumn > 1) --screen_.cursorColumn;
      return;
    case Cr:
      screen_.cursorColumn = 1;
      return;
    case Lf:
      LineDown();
      return;
    default:
      break;
  }
  int row = screen_.cursorRow - 1;
  screen_.cells[row][screen_.cursorColumn - 1] = platform::Cell{byte, attribute_};
  screen_.MarkDirty(row);
  // The wrap comes right after column 80 is filled, so the cursor never rests past the edge; in
  // the last row this scrolls the screen.
  if (++screen_.cursorColumn > Columns) {
    screen_.cursorColumn = 1;
    LineDown();
  }
}

void Console::WriteText(std::string_view text) {
  for (char c : text) WriteChar(static_cast<std::uint8_t>(c));
}

void Console::WriteNumber(std::int32_t value, int width) {
  std::array<char, 12> digits{};
  int count = 0;
  // Widened first because the lowest 32-bit value has no positive counterpart in 32 bits. Its 11
  // characters, sign included, fit the array.
  std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  // Digits are collected last one first, and 0 still yields one. For -42 with width 5 the array
  // holds "24-", two blanks go out, then "-42"; a number wider than the width is written whole.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[count++] = '-';
  for (int pad = count; pad < width; ++pad) WriteChar(' ');
  while (count > 0) WriteChar(static_cast<std::uint8_t>(digits[--count]));
}

void Console::WriteLine() {
  WriteChar(Cr);
  WriteChar(Lf);
}

std::uint8_t Console::ReadKey() {
  if (stop_.Requested()) return 0;
  if (scanCodePending_) {
    scanCodePending_ = false;
    return pendingScanCode_;
  }
  platform::BiosKey key = device_.WaitKey();
  if (stop_.Requested()) return 0;  // the wait was ended, no key came
  // An extended key takes two calls: Home returns 0 now and its scan code 0x47 next time. A stop
  // also returns 0, so callers must tell the two apart.
  if (key.character == 0) {
    pendingScanCode_ = key.scanCode;
    scanCodePending_ = true;
    return 0;
  }
  if (breakCheck_ && key.character == CtrlC) {
    // The echo has to precede Break, since writes change nothing once the program is interrupted.
    WriteText("^C");
    WriteLine();
    stop_.Break();
    return 0;
  }
  return key.character;
}

// A scan code still owed counts as a waiting key.
bool Console::KeyPressed() { return !stop_.Requested() && (scanCodePending_ || device_.KeyWaiting()); }

void Console::SetDim() { attribute_ = static_cast<std::uint8_t>(attribute_ & ~Intensity); }

void Console::SetBright() { attribute_ = static_cast<std::uint8_t>(attribute_ | Intensity); }

void Console::Tone(std::uint16_t hertz, std::uint16_t milliseconds) {
  if (!stop_.Requested()) device_.Tone(hertz, milliseconds);
}

}  // namespace terminal
