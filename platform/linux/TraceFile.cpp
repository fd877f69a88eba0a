/*
 * Appends trace lines to a file and tells the time since the object was made. The constructor
 * either gets a descriptor or leaves a message in error_; without a descriptor WriteLine does
 * nothing.
 */
#include "platform/linux/TraceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace platform::linux_host {

TraceFile::TraceFile(const std::string& path) {
  fd_ = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  // The literal is split because the hex escape would otherwise take in the "ff" after it.
  if (fd_ < 0) error_ = "Protokolldatei " + path + " kann nicht ge\xC3\xB6" "ffnet werden: " + std::strerror(errno);
}

TraceFile::~TraceFile() {
  if (fd_ >= 0) close(fd_);
}

std::uint64_t TraceFile::MicrosecondsSinceStart() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void TraceFile::WriteLine(std::string_view line) {
  if (fd_ < 0) return;
  std::array<char, 256> buffer{};
  // One byte is kept for the newline: a line of 300 bytes is cut to 255 and goes out as 256.
  std::size_t length = std::min(line.size(), buffer.size() - 1);
  std::memcpy(buffer.data(), line.data(), length);
  buffer[length++] = '\n';
  // A trace that cannot be written must not disturb the terminal.
  [[maybe_unused]] ssize_t written = write(fd_, buffer.data(), length);
}

}  // namespace platform::linux_host
