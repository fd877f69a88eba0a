#pragma once

#include <string>

#include "platform/TextScreen.h"

namespace platform::linux_host {

// The picture as UTF-8 text with SGR attributes, for the terminal after the
// program has given it back: rows end with CR LF, trailing blanks that show
// no background and trailing empty rows are left out.
std::string ScreenAsText(const TextScreen& screen, int colours);

}  // namespace platform::linux_host
