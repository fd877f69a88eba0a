/*
 * Passes packed blocks on to a BufferedWriter and can overwrite the first one afterwards. The
 * place of that block is the descriptor's position at construction, so the first block has to be
 * what is written there.
 */
#include "platform/posixfile/PackedFileSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/DosErrors.h"

namespace platform::posixfile {

PackedFileSink::PackedFileSink(BufferedWriter& writer) : writer_(writer) {
  const int flags = ::fcntl(writer.Fd(), F_GETFL);
  // With O_APPEND, pwrite on Linux appends whatever the offset, so no start is taken; on a pipe
  // lseek gives -1.
  if (flags >= 0 && (flags & O_APPEND) == 0) start_ = ::lseek(writer.Fd(), 0, SEEK_CUR);
}

std::uint8_t PackedFileSink::WriteBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) {
  return writer_.Write(block);
}

std::uint8_t PackedFileSink::RewriteFirstBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) {
  // The old first block may still be buffered; flushed later, it would overwrite the new one.
  if (std::uint8_t error = writer_.Flush(); error != 0) return error;
  if (start_ < 0) return common::dos::DosAccessDenied;
  std::size_t done = 0;
  while (done < block.size()) {
    const ssize_t n = ::pwrite(writer_.Fd(), block.data() + done, block.size() - done,
                               start_ + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return common::dos::WriteFault;
    done += static_cast<std::size_t>(n);
  }
  return common::dos::DosOk;
}

}  // namespace platform::posixfile
