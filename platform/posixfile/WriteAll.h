#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::posixfile {

// How far a write of many bytes got.
struct Written {
  std::size_t count = 0;  // the bytes the descriptor took
  int error = 0;          // errno of the write that failed; 0 when it took all, or nothing more
};

// Writes until the descriptor has taken every byte, again after an
// interrupting signal. Stops at a write that fails (a full non-blocking
// descriptor fails with EAGAIN) or takes nothing.
Written WriteAll(int fd, std::span<const std::uint8_t> bytes);
Written WriteAll(int fd, const char* data, std::size_t size);
// The same from a file position on; the descriptor's own position stays.
Written WriteAllAt(int fd, std::span<const std::uint8_t> bytes, off_t position);

}  // namespace platform::posixfile
