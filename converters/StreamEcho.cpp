/*
 * Prepares and writes the terminal form of echoed lines. The constructor converts all 256 byte
 * values once, and WriteGlyphs then copies the ready sequences into the writer's buffer. In the
 * Bytes form the table stays empty, as ShowLine does not consult it.
 */
#include "converters/StreamEcho.h"

#include <algorithm>
#include <string>

#include "common/Cp437.h"

namespace converters {

StreamEcho::StreamEcho(BufferedWriter& out, bool enabled, EchoForm form)
    : out_(out), enabled_(enabled), form_(form) {
  if (form_ != EchoForm::Glyphs) return;
  std::string utf8;
  for (std::size_t byte = 0; byte < glyphs_.size(); ++byte) {
    // Every byte as its glyph; NUL's is a blank, so the columns stay where they were.
    utf8.clear();
    common::AppendUtf8(utf8, common::Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    Glyph& entry = glyphs_[byte];
    entry.size = static_cast<std::uint8_t>(utf8.size());
    for (std::size_t i = 0; i < utf8.size() && i < entry.utf8.size(); ++i) {
      entry.utf8[i] = static_cast<std::uint8_t>(utf8[i]);
    }
  }
}

std::uint8_t StreamEcho::WriteGlyphs(packedtext::IndentedLine line) {
  // Cutting the line to LineCapacity keeps the request below at 3 * LineCapacity + 1 bytes or
  // fewer, within the writer's MaxRoom.
  if (line.spaces + line.text.size() > packedtext::LineCapacity) {
    line.spaces = std::min(line.spaces, packedtext::LineCapacity);
    line.text = line.text.first(packedtext::LineCapacity - line.spaces);
  }
  const std::size_t room = line.spaces + 3 * line.text.size() + 1;
  std::uint8_t* const start = out_.Room(room);
  if (start == nullptr) return out_.Error();
  std::uint8_t* to = start;
  packedtext::FillBytes(to, packedtext::Sp, line.spaces);
  to += line.spaces;
  for (const std::uint8_t byte : line.text) {
    const Glyph& glyph = glyphs_[byte];
    for (std::uint8_t i = 0; i < glyph.size; ++i) *to++ = glyph.utf8[i];
  }
  *to++ = packedtext::Lf;
  // Only what was built is committed: 2 spaces and 3 ASCII letters reserve 2 + 9 + 1 = 12 bytes
  // but use 6.
  out_.Commit(static_cast<std::size_t>(to - start));
  return 0;
}

}  // namespace converters
