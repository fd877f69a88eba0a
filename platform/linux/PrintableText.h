#pragma once

#include <string>
#include <string_view>

namespace platform::linux_host {

// utf8 with control characters (C0, DEL, C1) and malformed bytes replaced by
// '?', so that it cannot act on the terminal it is written to.
std::string PrintableText(std::string_view utf8);

}  // namespace platform::linux_host
