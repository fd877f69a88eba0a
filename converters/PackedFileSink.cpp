#include "converters/PackedFileSink.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/DosErrors.h"
#include "platform/posixfile/WriteAll.h"

namespace converters {

PackedFileSink::PackedFileSink(BufferedWriter& writer) : writer_(writer) {
  const int flags = ::fcntl(writer.Fd(), F_GETFL);
  if (flags >= 0 && (flags & O_APPEND) == 0) start_ = ::lseek(writer.Fd(), 0, SEEK_CUR);
}

std::uint8_t PackedFileSink::WriteBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) {
  return writer_.Write(block);
}

std::uint8_t PackedFileSink::RewriteFirstBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) {
  if (std::uint8_t error = writer_.Flush(); error != 0) return error;
  if (start_ < 0) return common::dos::DosAccessDenied;
  if (platform::posixfile::WriteAllAt(writer_.Fd(), block, start_).count < block.size()) return common::dos::WriteFault;
  return common::dos::DosOk;
}

}  // namespace converters
