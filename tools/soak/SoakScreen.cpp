// The screen part of the soak run: text, cursor, intensity, clearing, and
// the picture in tmux compared with the model.
#include <sstream>
#include <thread>

#include "common/CommandCode.h"
#include "tools/soak/Soak.h"

namespace soak {

namespace {

using namespace std::chrono_literals;

constexpr sim::Millis Patience{10'000};

// Text bytes: mostly printable, some from the upper half, some control
// glyphs and the three moves; never one of the codes the loop acts on.
std::uint8_t TextByte(Random& random) {
  static const std::uint8_t odd[] = {0x00, 0x01, 0x09, 0x1B, 0x7F, 0x08, 0x0D, 0x0A, 0x1F, 0x10, 0x0F};
  int kind = static_cast<int>(random.Below(100));
  if (kind < 84) return static_cast<std::uint8_t>(random.Between(0x20, 0x7E));
  if (kind < 96) return static_cast<std::uint8_t>(random.Between(0x80, 0xFF));
  return random.Pick<std::uint8_t>(odd);
}

// Whether each cell of a styled capture is bold: SGR 1 sets it, 0 and 22
// clear it; colour parameters are skipped with their arguments.
std::vector<std::vector<bool>> BoldCells(const std::string& styled) {
  std::vector<std::vector<bool>> rows(1);
  bool bold = false;
  for (std::size_t i = 0; i < styled.size();) {
    unsigned char c = static_cast<unsigned char>(styled[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < styled.size() && styled[i + 1] == '[') {
      std::size_t end = styled.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      if (end == std::string::npos) break;
      if (styled[end] == 'm') {
        std::vector<int> values;
        std::istringstream parameters(styled.substr(i + 2, end - i - 2));
        for (std::string value; std::getline(parameters, value, ';');) values.push_back(value.empty() ? 0 : std::stoi(value));
        if (values.empty()) values.push_back(0);
        for (std::size_t v = 0; v < values.size(); ++v) {
          if (values[v] == 38 || values[v] == 48 || values[v] == 58) {
            v += v + 1 < values.size() && values[v + 1] == 5 ? 2 : 4;
          } else if (values[v] == 1) {
            bold = true;
          } else if (values[v] == 0 || values[v] == 22) {
            bold = false;
          }
        }
      }
      i = end + 1;
    } else {
      rows.back().push_back(bold);
      // One cell per character: skip the continuation bytes of UTF-8.
      ++i;
      while (i < styled.size() && (static_cast<unsigned char>(styled[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return rows;
}

}  // namespace

bool Soak::Text() {
  sim::Bytes bytes(static_cast<std::size_t>(random_.Between(1, 100)));
  for (std::uint8_t& byte : bytes) {
    byte = TextByte(random_);
    screen_.Write(byte);
  }
  return peer_.Send(bytes) || Fail("line blocked");
}

bool Soak::LineEnd() {
  screen_.Write(0x0D);
  screen_.Write(0x0A);
  return peer_.LineEnd() || Fail("line blocked");
}

// Mostly on the screen; now and then off it, which must leave the cursor.
bool Soak::Cursor() {
  int column = random_.Percent(92) ? random_.Between(0, 79) : random_.Between(80, 255);
  int row = random_.Percent(92) ? random_.Between(0, 24) : random_.Between(25, 255);
  screen_.MoveCursor(column + 1, row + 1);
  return peer_.SetCursor(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)) || Fail("line blocked");
}

bool Soak::Intensity() {
  bool bright = random_.Percent(50);
  screen_.SetBright(bright);
  return (bright ? peer_.BrightText() : peer_.DimText()) || Fail("line blocked");
}

bool Soak::Clear() {
  int kind = static_cast<int>(random_.Below(10));
  if (kind < 2) {
    screen_.ClearScreen();
    return peer_.ClearScreen() || Fail("line blocked");
  }
  if (kind < 6) {
    screen_.ClearToEndOfScreen();
    return peer_.ClearToEndOfScreen() || Fail("line blocked");
  }
  screen_.ClearToEndOfLine();
  return peer_.ClearToEndOfLine() || Fail("line blocked");
}

// A code that names no command is dropped; the byte after it is the stream's again.
bool Soak::UnknownCode() {
  return peer_.Command(static_cast<std::uint8_t>(random_.Between(static_cast<int>(common::CommandCodeCount), 255))) || Fail("line blocked");
}

bool Soak::Bell() { return peer_.Bell() || Fail("line blocked"); }

bool Soak::AskScreenSize() {
  std::optional<sim::ScreenExtent> extent = peer_.ScreenSize(Patience);
  if (!extent) return Fail("no reply to ScreenSize");
  if (extent->lastColumn != 79 || extent->lastRow != 24) {
    return Fail("ScreenSize answered " + std::to_string(extent->lastColumn) + ", " + std::to_string(extent->lastRow));
  }
  return true;
}

std::string Soak::ScreenDifference(const std::vector<std::string>& shown) {
  const std::vector<std::string> expected = screen_.Picture();
  std::ostringstream text;
  text << "the picture differs\n";
  for (std::size_t row = 0; row < expected.size(); ++row) {
    const std::string got = row < shown.size() ? shown[row] : std::string();
    if (got == expected[row]) continue;
    text << "row " << row + 1 << " expected |" << expected[row] << "|\n"
         << "row " << row + 1 << " shown    |" << got << "|\n";
  }
  return text.str();
}

std::string Soak::BrightDifference() {
  const std::vector<std::vector<bool>> bold = BoldCells(tmux_.StyledCapture());
  for (int row = 1; row <= ScreenModel::Rows; ++row) {
    for (int column = 1; column <= ScreenModel::Columns; ++column) {
      if (!screen_.Visible(column, row)) continue;
      const auto& cells = bold[std::min(bold.size() - 1, static_cast<std::size_t>(row - 1))];
      bool shown = static_cast<std::size_t>(column - 1) < cells.size() && cells[static_cast<std::size_t>(column - 1)];
      if (shown != screen_.Bright(column, row)) {
        return "column " + std::to_string(column) + ", row " + std::to_string(row) + " is " +
               (shown ? "bright" : "dim") + ", the model says " + (shown ? "dim" : "bright");
      }
    }
  }
  return {};
}

// The reply to ScreenSize comes after every byte before it was acted on, so
// the picture then settles on the model's.
bool Soak::CheckScreen() {
  if (!AskScreenSize()) return false;
  ++figures_.screenChecks;
  const std::vector<std::string> expected = screen_.Picture();
  auto same = [&](const std::vector<std::string>& shown) {
    for (std::size_t row = 0; row < expected.size(); ++row) {
      if ((row < shown.size() ? shown[row] : std::string()) != expected[row]) return false;
    }
    return true;
  };
  if (!tmux_.WaitUntil(same, Patience)) return Fail(ScreenDifference(tmux_.Rows()));
  e2e::Tmux::Position cursor = tmux_.Cursor();
  for (int tries = 0; tries < 50 && (cursor.column != screen_.Column() || cursor.row != screen_.Row()); ++tries) {
    std::this_thread::sleep_for(20ms);
    cursor = tmux_.Cursor();
  }
  if (cursor.column != screen_.Column() || cursor.row != screen_.Row()) {
    return Fail("the cursor stands at column " + std::to_string(cursor.column) + ", row " + std::to_string(cursor.row) +
                ", the model says column " + std::to_string(screen_.Column()) + ", row " + std::to_string(screen_.Row()));
  }
  if (std::string difference = BrightDifference(); !difference.empty()) return Fail(difference);
  return true;
}

}  // namespace soak
