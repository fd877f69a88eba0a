#pragma once

#include <array>
#include <cstdint>

#include "converters/BufferedWriter.h"
#include "packedtext/ByteStreams.h"

namespace converters {

// A plain text for Linux: each CP437 byte above 127 as its character in
// UTF-8, LF line ends. ASCII, control codes included, stays as it is.
class Utf8Writer {
 public:
  explicit Utf8Writer(BufferedWriter& out);

  [[gnu::always_inline]] std::uint8_t WriteLine(packedtext::IndentedLine line) {
    std::uint8_t* const start = out_.Room(line.spaces + 3 * line.text.size() + 1);
    if (start == nullptr) return out_.Error();
    std::uint8_t* to = start;
    packedtext::FillBytes(to, packedtext::Sp, line.spaces);
    to += line.spaces;
    for (const std::uint8_t byte : line.text) {
      if (byte < 0x80) {
        *to++ = byte;
      } else {
        const Encoded& encoded = high_[byte - 0x80];
        for (std::uint8_t i = 0; i < encoded.size; ++i) *to++ = encoded.utf8[i];
      }
    }
    *to++ = packedtext::Lf;
    out_.Commit(static_cast<std::size_t>(to - start));
    return 0;
  }

 private:
  struct Encoded {
    std::uint8_t size = 0;
    std::array<std::uint8_t, 3> utf8{};
  };

  BufferedWriter& out_;
  std::array<Encoded, 128> high_{};
};

}  // namespace converters
