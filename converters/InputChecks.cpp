/*
 * Collects the start of the input while it passes through and judges afterwards whether it looks
 * like packed or binary data. The checks only return a text or a flag; they stop no conversion.
 */
#include "converters/InputChecks.h"

#include <algorithm>
#include <cstring>

namespace converters {

void FirstBlockProbe::Keep(std::span<const std::uint8_t> bytes) {
  // Once the block is full n is 0, so later data passes by unrecorded.
  const std::size_t n = std::min(bytes.size(), block_.size() - kept_);
  if (n > 0) std::memcpy(block_.data() + kept_, bytes.data(), n);
  kept_ += n;
}

std::string_view NotPackedText(std::span<const std::uint8_t> block) {
  using namespace packedtext;
  constexpr std::size_t Smallest = HeaderSize + 3;  // a header and the end marker
  if (block.empty()) return {};
  // The size test comes first, so a short block is not read beyond its end.
  if (block.size() < Smallest || std::any_of(block.begin(), block.begin() + LengthFieldOffset,
                                            [](std::uint8_t b) { return b != 0; })) {
    return "Dateikopf falsch";
  }
  std::uint32_t length = 0;
  // The field is big-endian: with all higher bytes zero, a final 01 2C gives 1 * 256 + 44 = 300.
  for (std::size_t i = LengthFieldOffset; i < HeaderSize; ++i) length = length << 8 | block[i];
  if (length < Smallest) return "Dateikopf falsch";
  if (length <= BlockSize) {
    const bool marked =
        length <= block.size() && block[length - 3] == Dle && block[length - 2] == Sp && block[length - 1] == Nul;
    if (!marked) return "keine Endemarke im ersten Block";
  }
  return {};
}

bool LooksBinary(std::span<const std::uint8_t> block) {
  return std::find(block.begin(), block.end(), std::uint8_t{0}) != block.end();
}

}  // namespace converters
