/*
 * Checks which terminals get a window title, the exact bytes sent for it, and that control
 * characters in a text do not reach the terminal. Choose decides from the terminal's name and its
 * status line strings; Show then saves the old title once and Restore brings it back.
 */
#include <gtest/gtest.h>

#include "platform/linux/PrintableText.h"
#include "platform/linux/TerminalTitle.h"

namespace {

using platform::linux_host::PrintableText;
using platform::linux_host::TerminalTitle;

// xterm's title stack: 22;0 saves the icon and window titles, 23;0 brings them back.
const std::string Push = "\x1b[22;0t";
const std::string Pop = "\x1b[23;0t";

TEST(TerminalTitle, ChosenFromTheStatusLineOrTheXtermFamily) {
  struct Case {
    const char* term;
    const char* tsl;
    const char* fsl;
    std::string shown;  // what Show("Hallo") sends after the push; empty: no title
  };
  const Case cases[] = {
      {"tmux-256color", "\x1b]0;", "\x07", "\x1b]0;Hallo\x07"},
      {"xterm-256color", nullptr, nullptr, "\x1b]2;Hallo\x07"},
      {"screen", nullptr, nullptr, "\x1b]2;Hallo\x07"},
      {"linux", nullptr, nullptr, ""},
      {"vt100", "\x1b[%i%p1%dH", "\x1b[H", ""},  // a status line on the screen, no title
      {"xterm", "\x1b[%i%p1%dH", "\x1b[H", "\x1b]2;Hallo\x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    TerminalTitle title = TerminalTitle::Choose(c.term, c.tsl, c.fsl);
    EXPECT_EQ(title.Settable(), !c.shown.empty());
    std::string first = title.Show("Hallo");
    EXPECT_EQ(first, c.shown.empty() ? "" : Push + c.shown);
    EXPECT_EQ(title.Show("Hallo"), c.shown);  // the old title is saved once
    // Before Pop, Restore also sets a title of its own. A second Restore sends nothing.
    std::string back = title.Restore();
    if (!c.shown.empty()) {
      EXPECT_EQ(back.substr(back.size() - Pop.size()), Pop);
      EXPECT_NE(back.find("zebterm"), std::string::npos);
    }
    EXPECT_EQ(title.Restore(), "");
  }
}

TEST(TerminalTitle, TextCannotActOnTheTerminal) {
  // ESC, BEL, the two-byte control U+009B and the invalid byte 0xFF each become one question mark,
  // while a valid ä stays.
  EXPECT_EQ(PrintableText("/dev/tty\x1b]2;x\x07USB \xc2\x9b" "1m \xc3\xa4\xff!"), "/dev/tty?]2;x?USB ?1m \xc3\xa4?!");
  TerminalTitle title = TerminalTitle::Choose("xterm", nullptr, nullptr);
  // Left as it is, the BEL would end the title early and b would land on the screen.
  EXPECT_EQ(title.Show("a\x07" "b"), Push + "\x1b]2;a?b\x07");
}

}  // namespace
