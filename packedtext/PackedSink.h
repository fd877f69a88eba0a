#pragma once

#include <cstdint>
#include <span>

#include "packedtext/PackedFormat.h"

namespace packedtext {

// The packed file as the writer needs it: blocks appended in order, and the
// first block written again once the length field is known.
class PackedSink {
 public:
  virtual ~PackedSink() = default;
  virtual std::uint8_t WriteBlock(std::span<const std::uint8_t, BlockSize> block) = 0;
  // Fails on an output that cannot be repositioned (a pipe).
  virtual std::uint8_t RewriteFirstBlock(std::span<const std::uint8_t, BlockSize> block) = 0;
};

}  // namespace packedtext
