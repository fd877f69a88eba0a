#pragma once

#include <array>
#include <cstdint>

#include "converters/BufferedWriter.h"
#include "packedtext/ByteStreams.h"

namespace converters {

// How echoed lines reach standard output.
enum class EchoForm {
  Bytes,   // unchanged, for pipes and files: a script sees the text as converted
  Glyphs,  // for a terminal: every byte as its CP437 glyph in UTF-8
};

// Shows converted lines on standard output with Linux line ends. Once
// standard output fails (the reader of a pipe went away) the echo stays
// quiet; the conversion itself goes on.
//
// A terminal shows the text as the remote system's screen would: umlauts as
// umlauts, and control bytes (ESC among them) as the symbols CP437 draws for
// them, so no byte of a text can work the terminal.
class StreamEcho final : public packedtext::LineEcho {
 public:
  StreamEcho(BufferedWriter& out, bool enabled, EchoForm form);

  void Show(std::string_view line) override {
    ShowLine({0, {reinterpret_cast<const std::uint8_t*>(line.data()), line.size()}});
  }

  [[gnu::always_inline]] void ShowLine(packedtext::IndentedLine line) override {
    if (!enabled_) return;
    const std::uint8_t error = form_ == EchoForm::Bytes ? out_.WriteLine(line, "\n") : WriteGlyphs(line);
    if (error != 0) enabled_ = false;
  }

 private:
  struct Glyph {
    std::uint8_t size = 0;
    std::array<std::uint8_t, 3> utf8{};
  };

  std::uint8_t WriteGlyphs(packedtext::IndentedLine line);

  BufferedWriter& out_;
  bool enabled_;
  EchoForm form_;
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace converters
