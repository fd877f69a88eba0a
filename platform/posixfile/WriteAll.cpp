/*
 * Writes a range of bytes in full, at the descriptor's own position or at a given one. Both ways
 * share the loop in WriteRest, which gets the system call as a lambda.
 */
#include "platform/posixfile/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace platform::posixfile {
namespace {

// put(bytes, size, done) is one write of the rest, done bytes in.
template <class Put>
Written WriteRest(std::span<const std::uint8_t> bytes, Put put) {
  Written written;
  while (written.count < bytes.size()) {
    const ssize_t n = put(bytes.data() + written.count, bytes.size() - written.count, written.count);
    if (n > 0) {
      // If 60 of 100 bytes were taken, the next round offers the last 40 with done at 60.
      written.count += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      // A write that takes nothing sets no errno, so then just the short count tells.
      if (n < 0) written.error = errno;
      break;
    }
  }
  return written;
}

}  // namespace

Written WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  return WriteRest(bytes, [fd](const std::uint8_t* data, std::size_t size, std::size_t) {
    return ::write(fd, data, size);
  });
}

Written WriteAll(int fd, const char* data, std::size_t size) {
  return WriteAll(fd, {reinterpret_cast<const std::uint8_t*>(data), size});
}

Written WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t position) {
  return WriteRest(bytes, [fd, position](const std::uint8_t* data, std::size_t size, std::size_t done) {
    // pwrite does not move the descriptor's position, so the progress is added here.
    return ::pwrite(fd, data, size, position + static_cast<off_t>(done));
  });
}

}  // namespace platform::posixfile
