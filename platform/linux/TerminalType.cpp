#include "platform/linux/TerminalType.h"

#include <curses.h>
#include <term.h>

#include <cstdint>

namespace platform::linux_host {

bool LacksCursorAddressing(const char* type, int fd) {
  int status = 0;
  // A terminal of its own, so that the one curses sets up afterwards starts clean.
  TERMINAL* before = cur_term;
  if (setupterm(type, fd, &status) != OK) return false;
  const char* cup = tigetstr("cup");
  const bool lacks = cup == nullptr || reinterpret_cast<std::intptr_t>(cup) == -1 || *cup == '\0';
  del_curterm(cur_term);
  set_curterm(before);
  return lacks;
}

}  // namespace platform::linux_host
