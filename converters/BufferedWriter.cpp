/*
 * Moves buffered bytes to the descriptor in the order they were written and keeps the first
 * failure in error_, which every later call returns. Bytes that do not fit force a flush first,
 * and a block as large as the buffer then bypasses it.
 */
#include "converters/BufferedWriter.h"

#include <cerrno>
#include <cstring>

#include "common/DosErrors.h"
#include "platform/posixfile/WriteAll.h"

namespace converters {

std::uint8_t BufferedWriter::WriteThrough(const std::uint8_t* bytes, std::size_t size) {
  if (error_ != 0) return error_;
  const platform::posixfile::Written written = platform::posixfile::WriteAll(fd_, {bytes, size});
  if (written.count < size) {
    error_ = common::dos::WriteFault;
    // A short count may come without an errno; EIO keeps SystemError nonzero after a failure.
    systemError_ = written.error != 0 ? written.error : EIO;
  }
  return error_;
}

std::uint8_t BufferedWriter::WriteSlow(std::span<const std::uint8_t> bytes) {
  if (error_ != 0) return error_;
  if (count_ + bytes.size() > buffer_.size()) {
    if (Flush() != 0) return error_;
    if (bytes.size() >= buffer_.size()) return WriteThrough(bytes.data(), bytes.size());
  }
  std::memcpy(buffer_.data() + count_, bytes.data(), bytes.size());
  count_ += bytes.size();
  return common::dos::DosOk;
}

std::uint8_t BufferedWriter::Flush() {
  const std::size_t pending = count_;
  // Reset before the write, so a failed flush drops the pending bytes instead of sending them
  // again.
  count_ = 0;
  if (pending > 0) WriteThrough(buffer_.data(), pending);
  return error_;
}

}  // namespace converters
