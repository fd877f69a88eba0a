/*
 * Copies UTF-8 text character by character, putting '?' in place of what a terminal could obey.
 */
#include "platform/linux/PrintableText.h"

#include <optional>

#include "common/Cp437.h"

namespace platform::linux_host {

std::string PrintableText(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    std::optional<char32_t> character = common::TakeUtf8(utf8);
    // The empty optional (malformed input) is tested first, before anything dereferences it.
    bool control = !character || *character < 0x20 || (*character >= 0x7F && *character < 0xA0);
    if (control) {
      out += '?';
    } else {
      common::AppendUtf8(out, *character);
    }
  }
  return out;
}

}  // namespace platform::linux_host
