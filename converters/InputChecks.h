#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "packedtext/ByteStreams.h"
#include "packedtext/PackedFormat.h"

namespace converters {

// Keeps the first block of what a source lends, for a look at it once the
// conversion is over.
class FirstBlockProbe final : public packedtext::ByteSource {
 public:
  explicit FirstBlockProbe(packedtext::ByteSource& source) : source_(source) {}

  packedtext::ReadResult Read(std::span<std::uint8_t> into) override {
    const packedtext::ReadResult got = source_.Read(into);
    Keep(into.first(got.count));
    return got;
  }
  packedtext::LentBytes Lend(std::span<std::uint8_t> scratch) override {
    const packedtext::LentBytes lent = source_.Lend(scratch);
    Keep(lent.bytes);
    return lent;
  }

  std::span<const std::uint8_t> FirstBlock() const { return {block_.data(), kept_}; }

 private:
  void Keep(std::span<const std::uint8_t> bytes);

  packedtext::ByteSource& source_;
  std::array<std::uint8_t, packedtext::BlockSize> block_{};
  std::size_t kept_ = 0;
};

// Why a file does not look like packed text, judged by its first block:
// its header (four zeros, then a length field that can count a text), and
// the end marker where a length field within the first block puts it.
// Empty when it looks fine; an empty file is an empty text.
std::string_view NotPackedText(std::span<const std::uint8_t> firstBlock);

// NUL bytes in the first block: no text file holds them.
bool LooksBinary(std::span<const std::uint8_t> firstBlock);

}  // namespace converters
