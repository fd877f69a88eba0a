/*
 * Converts the upper 128 CP437 characters to UTF-8 once, so WriteLine only copies table entries;
 * entry i belongs to byte 0x80 + i, so entry 4 holds 0x84, "ä".
 */
#include "converters/Utf8Writer.h"

#include <string>

#include "common/Cp437.h"

namespace converters {

Utf8Writer::Utf8Writer(BufferedWriter& out) : out_(out) {
  std::string utf8;
  for (std::size_t i = 0; i < high_.size(); ++i) {
    utf8.clear();
    common::AppendUtf8(utf8, common::Cp437ToUnicode(static_cast<std::uint8_t>(0x80 + i)));
    high_[i].size = static_cast<std::uint8_t>(utf8.size());
    for (std::size_t j = 0; j < utf8.size() && j < high_[i].utf8.size(); ++j) {
      high_[i].utf8[j] = static_cast<std::uint8_t>(utf8[j]);
    }
  }
}

}  // namespace converters
