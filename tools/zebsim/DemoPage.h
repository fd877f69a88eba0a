#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/zebsim/DemoPlaces.h"
#include "tools/zebsim/Session.h"

// What the demo's pages share. Their text is CP437, as it goes to the screen.
namespace zebsim::demo {

// How a page ended: on to the next, Esc to the farewell, or zebterm (or the
// line) is gone and there is no one left to say goodbye to.
enum class Turn { Next, Leave, Gone };

struct State {
  const DemoPlaces& places;
  bool printed = false;
};

inline constexpr std::string_view NextOrLeave = "Weiter mit einer Taste, <Esc> beendet die Vorf\x81hrung.";

// A key for the page; Esc leaves.
Turn PageKey(Session& session);
// The bottom row says how to go on and how to leave, then the key.
Turn WaitForPage(Session& session, std::string_view footer = NextOrLeave);

// Text padded with blanks to width; CP437 text is one cell per byte.
std::string Padded(std::string_view text, std::size_t width);
// Host text (UTF-8: a path, a setting) for the ZEB68 screen, in at most two
// rows of `width` cells; a longer one keeps its end, which tells most.
// Characters CP437 cannot show, control characters among them, become '?':
// a control byte on the line would be taken as a command.
std::vector<std::string> ScreenLines(std::string_view utf8, std::size_t width);
// The rows from column, row down to column 79; false when the line failed.
bool HostText(Session& session, int column, int row, std::string_view utf8, int& rowsUsed);
// A title in bright text, the rest of the page in the normal one.
bool Title(Session& session, std::string_view title);

Turn FilePage(Session& session, State& state);
Turn DialogPage(Session& session, State& state);
Turn PrinterPage(Session& session, State& state);

}  // namespace zebsim::demo
