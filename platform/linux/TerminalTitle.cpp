/*
 * Builds the byte strings that set a terminal's title and give the old one back; it writes nothing
 * itself, the caller sends what it gets. Choose settles the start and end sequences, Show wraps a
 * text in them, and Restore ends the notice. shown_ pairs one push of the old title with one pop,
 * however often Show runs in between.
 */
#include "platform/linux/TerminalTitle.h"

#include <array>
#include <cstring>

#include "platform/linux/PrintableText.h"

namespace platform::linux_host {
namespace {

constexpr std::string_view Osc2 = "\x1b]2;";
constexpr std::string_view Bel = "\a";
// The title stack of xterm and tmux; other terminals ignore these.
constexpr std::string_view PushTitle = "\x1b[22;0t";
constexpr std::string_view PopTitle = "\x1b[23;0t";

// Matches by prefix, so "xterm-256color" counts as well as plain "xterm".
bool XtermFamily(std::string_view term) {
  constexpr std::array<std::string_view, 11> Families = {"xterm", "tmux",  "screen",  "rxvt",   "vte",  "gnome",
                                                         "konsole", "alacritty", "kitty", "foot", "wezterm"};
  for (std::string_view family : Families) {
    if (term.substr(0, family.size()) == family) return true;
  }
  return false;
}

bool Present(const char* capability) { return capability != nullptr && *capability != '\0'; }

}  // namespace

TerminalTitle TerminalTitle::Choose(std::string_view term, const char* tsl, const char* fsl) {
  TerminalTitle title;
  // A status line that takes a column is a line of the screen, not a title.
  if (Present(tsl) && std::strchr(tsl, '%') == nullptr) {
    title.start_ = tsl;
    title.end_ = Present(fsl) ? fsl : std::string(Bel);
  } else if (XtermFamily(term)) {
    title.start_ = Osc2;
    title.end_ = Bel;
  }
  return title;
}

std::string TerminalTitle::Show(std::string_view utf8) {
  if (!Settable()) return {};
  // Another push while a notice is up would save that notice as the old title.
  std::string bytes = shown_ ? "" : std::string(PushTitle);
  shown_ = true;
  return bytes + start_ + PrintableText(utf8) + end_;
}

std::string TerminalTitle::Restore() {
  if (!shown_) return {};
  shown_ = false;
  // The name goes before the pop; after it, it would overwrite the title just given back.
  return start_ + "zebterm" + end_ + std::string(PopTitle);
}

}  // namespace platform::linux_host
