#pragma once

#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "converters/BufferedWriter.h"
#include "packedtext/PackedSink.h"

namespace converters {

// The packed file on a descriptor. The first block is rewritten in place
// where the packed data began. Where that cannot be done (a pipe, a
// terminal, an append-only file) the whole packed text is held back until
// its length field is known: in memory up to a few MiB, beyond that in an
// unnamed temporary file.
class PackedFileSink : public packedtext::PackedSink {
 public:
  static constexpr std::size_t HeldInMemory = std::size_t{4} * 1024 * 1024;

  explicit PackedFileSink(BufferedWriter& writer);
  ~PackedFileSink() override;
  PackedFileSink(const PackedFileSink&) = delete;
  PackedFileSink& operator=(const PackedFileSink&) = delete;

  std::uint8_t WriteBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) override;
  std::uint8_t RewriteFirstBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) override;

  // Hands on what was held back; called once the packed text is complete
  // (or abandoned).
  std::uint8_t Release();
  // errno of a failure of the temporary file.
  int SystemError() const { return systemError_; }

 private:
  std::uint8_t Spill();
  std::uint8_t Failed();

  BufferedWriter& writer_;
  off_t start_ = -1;  // -1: the output cannot be repositioned, so it is held back
  std::vector<std::uint8_t> held_;
  int spill_ = -1;
  off_t spilled_ = 0;
  int systemError_ = 0;
};

}  // namespace converters
