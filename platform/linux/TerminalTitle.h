#pragma once

#include <string>
#include <string_view>

namespace platform::linux_host {

// A terminal's title as a place for a short notice that must stay off the
// picture. Set with terminfo's status line where it has one that is a title
// (tsl without parameters), else with OSC 2 on terminals of the xterm family,
// else not at all. The title the terminal had is saved on its title stack and
// given back, where the terminal keeps one; elsewhere "zebterm" is left.
class TerminalTitle {
 public:
  TerminalTitle() = default;
  // tsl and fsl as terminfo gives them for term, or null.
  static TerminalTitle Choose(std::string_view term, const char* tsl, const char* fsl);

  bool Settable() const { return !start_.empty(); }
  // The bytes that show utf8 as the title (saving the old one first).
  std::string Show(std::string_view utf8);
  // The bytes that give the old title back; empty when none was shown.
  std::string Restore();

 private:
  std::string start_;
  std::string end_;
  bool shown_ = false;
};

}  // namespace platform::linux_host
