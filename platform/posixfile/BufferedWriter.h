#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "packedtext/ByteStreams.h"
#include "platform/posixfile/BufferedReader.h"

namespace platform::posixfile {

// Writes a file descriptor through one buffer. The first failure sticks:
// later writes fail at once and what was buffered is dropped.
class BufferedWriter final : public packedtext::ByteSink {
 public:
  explicit BufferedWriter(int fd) : fd_(fd) {}
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  std::uint8_t Write(std::span<const std::uint8_t> bytes) override {
    if (error_ == 0 && count_ + bytes.size() <= buffer_.size()) {
      std::memcpy(buffer_.data() + count_, bytes.data(), bytes.size());
      count_ += bytes.size();
      return 0;
    }
    return WriteSlow(bytes);
  }
  std::uint8_t Write(std::string_view text) {
    return Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  std::uint8_t Flush();

  std::uint8_t Error() const { return error_; }
  int Fd() const { return fd_; }

 private:
  std::uint8_t WriteSlow(std::span<const std::uint8_t> bytes);
  std::uint8_t WriteThrough(const std::uint8_t* bytes, std::size_t size);

  int fd_;
  std::size_t count_ = 0;
  std::uint8_t error_ = 0;
  std::array<std::uint8_t, StreamBufferSize> buffer_{};
};

// Writes all bytes or reports a DOS write-fault code.
std::uint8_t WriteAll(int fd, const std::uint8_t* bytes, std::size_t size);

}  // namespace platform::posixfile
