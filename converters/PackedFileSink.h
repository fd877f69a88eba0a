#pragma once

#include <sys/types.h>

#include "converters/BufferedWriter.h"
#include "packedtext/PackedSink.h"

namespace converters {

// The packed file on a descriptor. The first block is rewritten in place
// where the packed data began; a pipe, a terminal or an append-only
// descriptor cannot take that.
class PackedFileSink : public packedtext::PackedSink {
 public:
  explicit PackedFileSink(BufferedWriter& writer);

  std::uint8_t WriteBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) override;
  std::uint8_t RewriteFirstBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) override;

 private:
  BufferedWriter& writer_;
  off_t start_ = -1;  // -1: the output cannot be repositioned
};

}  // namespace converters
