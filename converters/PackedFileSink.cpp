/*
 * Writes packed blocks whose first one must be replaced at the end, when the text's length is
 * known. If start_ is 0 or more, blocks go straight to the writer and the first is overwritten at
 * that offset. Otherwise they gather in held_, which Spill appends to a temporary file whenever it
 * is full. The calls must run in order: WriteBlock, then RewriteFirstBlock, then Release, without
 * which held-back data does not reach the output.
 */
#include "converters/PackedFileSink.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/DosErrors.h"
#include "platform/posixfile/WriteAll.h"

namespace converters {
namespace {

// Unlinked at once, so it goes away with the process however that ends.
int CreateSpillFile() {
  const char* dir = ::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/asctozeb.XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

}  // namespace

PackedFileSink::PackedFileSink(BufferedWriter& writer) : writer_(writer) {
  const int flags = ::fcntl(writer.Fd(), F_GETFL);
  // An append-only file is left out because Linux appends even positioned writes to it. On a pipe
  // lseek fails and start_ stays -1.
  if (flags >= 0 && (flags & O_APPEND) == 0) start_ = ::lseek(writer.Fd(), 0, SEEK_CUR);
  if (start_ < 0) held_.reserve(HeldInMemory);
}

PackedFileSink::~PackedFileSink() {
  if (spill_ >= 0) ::close(spill_);
}

std::uint8_t PackedFileSink::Failed() {
  systemError_ = errno;
  return common::dos::WriteFault;
}

std::uint8_t PackedFileSink::Spill() {
  if (spill_ < 0 && (spill_ = CreateSpillFile()) < 0) return Failed();
  const platform::posixfile::Written written = platform::posixfile::WriteAllAt(spill_, held_, spilled_);
  if (written.count < held_.size()) {
    // A short write without an errno is reported as a full disk.
    errno = written.error != 0 ? written.error : ENOSPC;
    return Failed();
  }
  spilled_ += static_cast<off_t>(held_.size());
  held_.clear();
  return common::dos::DosOk;
}

std::uint8_t PackedFileSink::WriteBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) {
  if (start_ >= 0) return writer_.Write(block);
  if (held_.size() + block.size() > HeldInMemory) {
    if (const std::uint8_t error = Spill(); error != 0) return error;
  }
  held_.insert(held_.end(), block.begin(), block.end());
  return common::dos::DosOk;
}

std::uint8_t PackedFileSink::RewriteFirstBlock(std::span<const std::uint8_t, packedtext::BlockSize> block) {
  if (start_ < 0) {
    // Until the first spill the first block is at the front of held_; afterwards it is at offset 0
    // of the temporary file.
    if (spilled_ == 0) {
      if (held_.size() < block.size()) return common::dos::WriteFault;
      std::memcpy(held_.data(), block.data(), block.size());
      return common::dos::DosOk;
    }
    if (platform::posixfile::WriteAllAt(spill_, block, 0).count < block.size()) return Failed();
    return common::dos::DosOk;
  }
  // The first block may still be in the writer's buffer, and flushing it later would overwrite the
  // new one. The positioned write leaves the file offset alone, so further output continues at the
  // end.
  if (std::uint8_t error = writer_.Flush(); error != 0) return error;
  if (platform::posixfile::WriteAllAt(writer_.Fd(), block, start_).count < block.size()) return common::dos::WriteFault;
  return common::dos::DosOk;
}

std::uint8_t PackedFileSink::Release() {
  if (start_ >= 0) return common::dos::DosOk;
  if (spilled_ > 0) {
    // Moves the remainder out as well, so the temporary file holds the whole text in order and
    // held_ is free to serve as the copy buffer.
    if (const std::uint8_t error = Spill(); error != 0) return error;
    held_.resize(HeldInMemory);
    for (off_t at = 0; at < spilled_;) {
      const ssize_t got = ::pread(spill_, held_.data(), held_.size(), at);
      if (got < 0 && errno == EINTR) continue;
      // The file ending before spilled_ bytes is an error, and read sets no errno for it.
      if (got == 0) errno = EIO;
      if (got <= 0) return Failed();
      if (const std::uint8_t error = writer_.Write({held_.data(), static_cast<std::size_t>(got)}); error != 0) {
        return error;
      }
      at += got;
    }
  } else if (const std::uint8_t error = writer_.Write(held_); error != 0) {
    return error;
  }
  held_.clear();
  return common::dos::DosOk;
}

}  // namespace converters
