/*
 * Plays a fixed sequence of screen pages over a Session and closes with a farewell; it also holds
 * the key and text helpers shared with the file, dialog and printer pages. PlayDemo connects,
 * builds one State and passes it to each page in turn, and the Turn that comes back selects the
 * next page, the farewell or an immediate return. Drawing calls are chained with && and ||, so the
 * first that fails ends the page with Turn::Gone. State carries the places and whether something
 * was printed, which the farewell reads. Screen text is CP437, one byte per cell, with columns and
 * rows counted from 1.
 */
#include "tools/zebsim/Demo.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "common/ControlCodes.h"
#include "common/Cp437.h"
#include "tools/zebsim/DemoPage.h"

namespace zebsim {

namespace demo {

// Running() is asked after each Key(), so a key that arrives as the session ends does not turn a
// page.
Turn PageKey(Session& session) {
  auto key = session.Key();
  if (!key || !session.Running()) return Turn::Gone;
  if (*key == common::ascii::Esc) return Turn::Leave;
  // Home, End and their kin come as DC1 and a letter; the letter must not
  // turn the next page as well.
  if (*key == common::ascii::Dc1 && (!session.Key() || !session.Running())) return Turn::Gone;
  return Turn::Next;
}

// Row 25 is cleared from column 1 first, because a shorter footer would leave the end of a longer
// one standing.
Turn WaitForPage(Session& session, std::string_view footer) {
  if (!session.At(1, 25) || !session.Peer().ClearToEndOfLine() || !session.At(3, 25, footer)) return Turn::Gone;
  return PageKey(session);
}

// Cuts as well as pads: with width 5, "Zeile 1" becomes "Zeile" and "GS" gets three blanks. Width
// counts bytes, so UTF-8 has to be converted before it comes here.
std::string Padded(std::string_view text, std::size_t width) {
  std::string padded(text.substr(0, width));
  padded.resize(width, ' ');
  return padded;
}

// Conversion comes before any cutting, so a cut can never split a character. Empty text gives no
// lines at all. Width must be at least 2, or the room left beside the dots would fall below zero.
std::vector<std::string> ScreenLines(std::string_view utf8, std::size_t width) {
  constexpr std::size_t MostRows = 2;
  std::string cp437 = common::Utf8ToCp437(utf8, '?');
  // With width 75 there is room for 150 bytes: a text of 200 becomes the three dots and its last
  // 147.
  if (cp437.size() > MostRows * width) cp437 = "..." + cp437.substr(cp437.size() - (MostRows * width - 3));
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < cp437.size(); start += width) lines.push_back(cp437.substr(start, width));
  return lines;
}

// A start at column 5 leaves 75 cells, columns 5 to 79, so the last column stays free. Callers
// place what follows by rowsUsed, which is 0 for empty text, 1 or 2 otherwise.
bool HostText(Session& session, int column, int row, std::string_view utf8, int& rowsUsed) {
  rowsUsed = 0;
  for (const std::string& line : ScreenLines(utf8, static_cast<std::size_t>(80 - column))) {
    if (!session.At(column, row + rowsUsed++, line)) return false;
  }
  return true;
}

bool Title(Session& session, std::string_view title) {
  auto& peer = session.Peer();
  return peer.ClearScreen() && peer.BrightText() && session.At(3, 1, title) && peer.DimText();
}

}  // namespace demo

namespace {

using namespace std::chrono_literals;
using demo::Padded;
using demo::Turn;
using demo::WaitForPage;

// CP437 bytes of the pictures.
namespace glyph {
constexpr char Horizontal = '\xC4', Vertical = '\xB3';
constexpr char TopLeft = '\xDA', TopRight = '\xBF', BottomLeft = '\xC0', BottomRight = '\xD9';
constexpr char TeeDown = '\xC2', TeeUp = '\xC1', TeeRight = '\xC3', TeeLeft = '\xB4', Cross = '\xC5';
constexpr char DoubleHorizontal = '\xCD', DoubleVertical = '\xBA';
constexpr char DoubleTopLeft = '\xC9', DoubleTopRight = '\xBB', DoubleBottomLeft = '\xC8', DoubleBottomRight = '\xBC';
constexpr char LightShade = '\xB0', MediumShade = '\xB1', DarkShade = '\xB2', Block = '\xDB';
}  // namespace glyph

std::string Repeat(char c, std::size_t count) { return std::string(count, c); }

// An odd blank goes to the right: 5 bytes in a width of 10 get 2 blanks before and 3 after. Text
// longer than width gets no indent and is cut by Padded.
std::string Centered(std::string_view text, std::size_t width) {
  return Padded(std::string(width > text.size() ? (width - text.size()) / 2 : 0, ' ') + std::string(text), width);
}

bool Lines(Session& session, std::initializer_list<std::string> lines) {
  for (const std::string& line : lines) {
    if (!session.Peer().Text(line) || !session.Peer().LineEnd()) return false;
  }
  return true;
}

// Each row is 8 + 1 + 62 + 1 = 72 cells wide, so none reaches the right margin and wraps.
bool Banner(Session& session) {
  const std::string indent(8, ' ');
  constexpr std::size_t Inner = 62;
  auto framed = [&](std::string_view text) {
    return indent + glyph::DoubleVertical + Padded(text, Inner) + glyph::DoubleVertical;
  };
  return Lines(session, {
      "",
      indent + glyph::DoubleTopLeft + Repeat(glyph::DoubleHorizontal, Inner) + glyph::DoubleTopRight,
      framed(Centered("ZEB68-Simulator  -  Vorf\x81hrung", Inner)),
      framed(""),
      framed("   Am anderen Ende der Leitung spielt dieses Programm ein"),
      framed("   ZEB68-System. Alles, was Sie sehen, hat es gesendet."),
      indent + glyph::DoubleBottomLeft + Repeat(glyph::DoubleHorizontal, Inner) + glyph::DoubleBottomRight,
      "",
  });
}

// The rules and the rows take their widths from the same two constants, so the verticals meet the
// tees and the cross. A text longer than its column would be cut by Padded.
bool ControlTable(Session& session) {
  constexpr std::size_t Left = 18, Right = 44;
  auto rule = [&](char left, char middle, char right) {
    return std::string("  ") + left + Repeat(glyph::Horizontal, Left) + middle + Repeat(glyph::Horizontal, Right) + right;
  };
  auto row = [&](std::string_view name, std::string_view effect) {
    return std::string("  ") + glyph::Vertical + Padded(name, Left) + glyph::Vertical + Padded(effect, Right) +
           glyph::Vertical;
  };
  return Lines(session, {
      rule(glyph::TopLeft, glyph::TeeDown, glyph::TopRight),
      row(" Steuerzeichen", " Wirkung in zebterm"),
      rule(glyph::TeeRight, glyph::Cross, glyph::TeeLeft),
      row(" BEL  07", " ein Ton"),
      row(" VT   0B", " Bildschirm ab dem Cursor l\x94schen"),
      row(" FF   0C", " ganzen Bildschirm l\x94schen"),
      row(" GS   1D", " Zeile ab dem Cursor l\x94schen"),
      row(" SO   0E", " Sitzung beenden"),
      rule(glyph::BottomLeft, glyph::TeeUp, glyph::BottomRight),
  });
}

Turn GreetingPage(Session& session, demo::State& /*state*/) {
  auto& peer = session.Peer();
  std::string glyphs = "  Zeichensatz 437:  \x01 \x02 \x03 \x04 \x05 \x06   \x18 \x19 \x1A \x1B   ";
  glyphs += {glyph::LightShade, glyph::MediumShade, glyph::DarkShade, glyph::Block};
  glyphs += "   \x84\x94\x81 \x8E\x99\x9A \xE1   \xE0 \xE3 \xE4 \xEA   \xAB \xAC \xF8";
  const bool shown = peer.ClearScreen() && Banner(session) && Lines(session, {glyphs, ""}) && ControlTable(session) &&
                     peer.LineEnd() &&
                     session.Type("  Ein langer Text ohne Zeilenende l\x84uft am rechten Rand von selbst in die n\x84"
                                  "chste Zeile weiter, Zeichen f\x81r Zeichen.",
                                  12ms) &&
                     session.Pause(400ms) && peer.Bell() && session.At(3, 24, "Eben kam BEL: der Ton.");
  return shown ? WaitForPage(session) : Turn::Gone;
}

Turn ScrollPage(Session& session, demo::State& /*state*/) {
  auto& peer = session.Peer();
  if (!peer.ClearScreen() || !Lines(session, {"Rollen: ist Zeile 25 voll, schiebt sich der Bildschirm nach oben.", ""}))
    return Turn::Gone;
  constexpr int Count = 40;
  constexpr char Shades[] = {glyph::LightShade, glyph::MediumShade, glyph::DarkShade, glyph::Block};
  for (int i = 1; i <= Count; ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "Zeile %2d von %d  ", i, Count);
    // Gives bars of 4 to 53 cells, 11 for i = 1 and 53 for i = 7. With the 17 cells of the number
    // text a line is at most 70 cells, so it never wraps and each one takes exactly one row.
    int width = 4 + (i * 7) % 50;
    if (!peer.Text(number + Repeat(Shades[i % 4], static_cast<std::size_t>(width))) || !peer.LineEnd() ||
        !session.Pause(60ms))
      return Turn::Gone;
  }
  // The page ends where the scrolling left the cursor, on the bottom row.
  return peer.Text("  " + std::string(demo::NextOrLeave)) ? demo::PageKey(session) : Turn::Gone;
}

Turn ClearingPage(Session& session, demo::State& /*state*/) {
  auto& peer = session.Peer();
  // 1600 cells from row 3 on fill rows 3 to 22 without a line end, each full row running on into
  // the next.
  if (!peer.ClearScreen() || !session.At(1, 3, Repeat(glyph::MediumShade, std::size_t{80} * 20))) return Turn::Gone;
  if (!session.At(3, 1, "GS l\x94scht eine Zeile ab dem Cursor:") || !session.Pause(700ms)) return Turn::Gone;
  // The start moves 8 columns right per row, from column 8 in row 3 to column 80 in row 12, so the
  // cleared parts form a staircase and the last one is a single cell.
  for (int row = 3; row <= 12; ++row) {
    if (!session.At(8 * (row - 2), row) || !peer.ClearToEndOfLine() || !session.Pause(150ms)) return Turn::Gone;
  }
  if (!session.At(3, 1, "VT l\x94scht den Bildschirm ab dem Cursor:") || !peer.ClearToEndOfLine() ||
      !session.Pause(700ms) || !session.At(41, 16) || !peer.ClearToEndOfScreen() || !session.Pause(700ms) ||
      !session.At(3, 24, "FF l\x94scht den ganzen Bildschirm."))
    return Turn::Gone;
  // The full clear that row 24 announces waits for the key. It runs only on Turn::Next; after Esc
  // the farewell clears the screen itself.
  const Turn turn = WaitForPage(session);
  if (turn != Turn::Next) return turn;
  return peer.ClearScreen() && session.Pause(300ms) ? Turn::Next : Turn::Gone;
}

// 0x41 gives "41 A" padded to 8 cells. Bytes below 0x20 show as hex alone, since sent as they are
// they could act as control codes.
std::string EchoEntry(std::uint8_t byte) {
  char entry[16];
  std::snprintf(entry, sizeof entry, "%02X ", byte);
  std::string text = entry;
  if (byte >= 0x20) text += static_cast<char>(byte);
  return Padded(text, 8);
}

// The last page: every key shows, so Esc is the one way on, to the farewell.
constexpr std::string_view KeyboardFooter = "Jede Taste erscheint hier; <Esc> beendet die Vorf\x81hrung.";

bool KeyboardIntro(Session& session) {
  auto& peer = session.Peer();
  auto size = peer.ScreenSize();
  // No answer means no session, so nothing is drawn. The answer holds the last column and row
  // counted from 0, hence the + 1 below: 79 and 24 mean 80 x 25.
  if (!size) return false;
  char sizeText[96];
  std::snprintf(sizeText, sizeof sizeText, "Bildschirmgr\x94\xE1" "e laut zebterm: Antwort %u, %u, also %u x %u Zeichen.",
                size->lastColumn, size->lastRow, size->lastColumn + 1u, size->lastRow + 1u);
  return peer.ClearScreen() && peer.BrightText() && session.At(3, 1, "Tastatur und Schrift") &&
         peer.DimText() && session.At(3, 3, sizeText) &&
         session.At(3, 5, "So sieht ged\x84mpfte Schrift aus (DimText),") && peer.BrightText() &&
         session.At(3, 6, "und so helle Schrift (BrightText).") && peer.DimText() &&
         session.At(3, 8, "Der Simulator fragt jede Taste mit DC3 ab und zeigt, was zebterm sendet.") &&
         session.At(3, 9, "Pfeile kommen als Steuerzeichen, Pos1 und Ende als DC1 mit einem Buchstaben.") &&
         session.At(3, 11, Repeat(glyph::Horizontal, 76)) && session.At(3, 24, KeyboardFooter);
}

// Reads keys with Key() and not PageKey, so DC1 and the letter after it show as two entries. Esc
// is drawn like any other key before it ends the page.
Turn KeyboardPage(Session& session, demo::State& /*state*/) {
  if (!KeyboardIntro(session)) return Turn::Gone;
  constexpr int FirstRow = 12, Rows = 11, PerRow = 9;
  auto& peer = session.Peer();
  for (int shown = 0;; ++shown) {
    // The grid holds 11 * 9 = 99 entries in rows 12 to 22. Clearing from row 12 down takes the
    // footer in row 24 with it, so that is drawn again.
    if (shown == Rows * PerRow) {
      if (!session.At(1, FirstRow) || !peer.ClearToEndOfScreen() || !session.At(3, 24, KeyboardFooter))
        return Turn::Gone;
      shown = 0;
    }
    auto key = session.Key();
    if (!key || !session.Running()) return Turn::Gone;
    std::string entry = EchoEntry(*key);
    // Entry 10 lands at column 3 + 8 * 1 = 11, row 12 + 1 = 13. The two hex digits are bright, the
    // rest of the entry dim.
    if (!session.At(3 + 8 * (shown % PerRow), FirstRow + shown / PerRow) || !peer.BrightText() ||
        !peer.Text(entry.substr(0, 2)) || !peer.DimText() || !peer.Text(entry.substr(2)))
      return Turn::Gone;
    if (*key == common::ascii::Esc) return Turn::Leave;
  }
}

// Says where the printout went, since the user may want to look at it.
bool Farewell(Session& session, const demo::State& state) {
  auto& peer = session.Peer();
  if (!peer.ClearScreen() ||
      !session.At(20, 11, std::string(1, glyph::TopLeft) + Repeat(glyph::Horizontal, 40) + glyph::TopRight) ||
      !session.At(20, 12, glyph::Vertical + Centered("Ende der Vorf\x81hrung. Auf Wiedersehen!", 40) + glyph::Vertical) ||
      !session.At(20, 13, std::string(1, glyph::BottomLeft) + Repeat(glyph::Horizontal, 40) + glyph::BottomRight))
    return false;
  // Set by the printer page only after its printing is done, so leaving the tour earlier shows no
  // place.
  if (state.printed) {
    int rows = 0;
    const std::string where = state.places.printerIsOwn ? state.places.printer : "ZEBTERM_LPT1=" + state.places.printer;
    if (!session.At(3, 16, state.places.printerIsOwn ? "Der Ausdruck steht in der Datei" : "Der Ausdruck ging an") ||
        !demo::HostText(session, 5, 17, where, rows))
      return false;
  }
  // The pause leaves the farewell readable before Quit ends the session.
  return session.Pause(1500ms) && peer.Quit();
}

}  // namespace

// State keeps a reference to places, so they must live until this returns. If Connect fails,
// nothing is sent.
void PlayDemo(Session& session, const DemoPlaces& places) {
  if (!session.Connect()) return;
  demo::State state{places};
  // The order matters: the keyboard page comes last because it never returns Turn::Next, only
  // Leave or Gone.
  for (auto* page : {GreetingPage, ScrollPage, ClearingPage, demo::FilePage, demo::DialogPage, demo::PrinterPage,
                     KeyboardPage}) {
    const Turn turn = page(session, state);
    // Gone skips the farewell, as there is no one left to read it; Leave breaks out of the loop to
    // reach it.
    if (turn == Turn::Gone) return;
    if (turn == Turn::Leave) break;
  }
  Farewell(session, state);
}

}  // namespace zebsim
