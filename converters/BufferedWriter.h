#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converters/BufferedReader.h"
#include "packedtext/ByteCopy.h"
#include "packedtext/ByteStreams.h"

namespace converters {

// Writes a file descriptor through one buffer. The first failure sticks:
// later writes fail at once and what was buffered is dropped.
class BufferedWriter final : public packedtext::ByteSink {
 public:
  // What Room can always give: a line with its line end, each byte as up to
  // three bytes of UTF-8, and what a padded copy may write past it.
  static constexpr std::size_t MaxRoom = 3 * (packedtext::LineCapacity + 2) + packedtext::CopyPadding;

  explicit BufferedWriter(int fd) : fd_(fd) {}
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  std::uint8_t Write(std::span<const std::uint8_t> bytes) override {
    if (error_ == 0 && count_ + bytes.size() <= buffer_.size()) {
      packedtext::CopyBytes(buffer_.data() + count_, bytes.data(), bytes.size());
      count_ += bytes.size();
      return 0;
    }
    return WriteSlow(bytes);
  }
  std::uint8_t Write(std::string_view text) {
    return Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }

  [[gnu::always_inline]] std::uint8_t WriteLine(packedtext::IndentedLine line) override {
    return WriteLine(line, CrLf);
  }

  // The line and the given line end, built straight in the buffer.
  [[gnu::always_inline]] std::uint8_t WriteLine(packedtext::IndentedLine line, std::string_view end) {
    const std::size_t size = line.spaces + line.text.size() + end.size();
    if (size + packedtext::CopyPadding > MaxRoom) return packedtext::ByteSink::WriteLine(line);
    std::uint8_t* to = Room(size + packedtext::CopyPadding);
    if (to == nullptr) return error_;
    packedtext::FillPadded(to, packedtext::Sp, line.spaces);
    to += line.spaces;
    if (line.padded) {
      packedtext::CopyPadded(to, line.text.data(), line.text.size());
    } else {
      packedtext::CopyBytes(to, line.text.data(), line.text.size());
    }
    to += line.text.size();
    for (const char c : end) *to++ = static_cast<std::uint8_t>(c);
    Commit(size);
    return 0;
  }

  // Space for up to size bytes (at most MaxRoom) that the caller builds in
  // place and then commits; nullptr once a write has failed.
  [[gnu::always_inline]] std::uint8_t* Room(std::size_t size) {
    if (error_ == 0 && count_ + size > buffer_.size()) Flush();
    return error_ == 0 ? buffer_.data() + count_ : nullptr;
  }
  void Commit(std::size_t count) { count_ += count; }

  std::uint8_t Flush();

  std::uint8_t Error() const { return error_; }
  // errno of the write that failed.
  int SystemError() const { return systemError_; }
  int Fd() const { return fd_; }

 private:
  static constexpr std::string_view CrLf = "\r\n";

  std::uint8_t WriteSlow(std::span<const std::uint8_t> bytes);
  std::uint8_t WriteThrough(const std::uint8_t* bytes, std::size_t size);

  int fd_;
  std::size_t count_ = 0;
  std::uint8_t error_ = 0;
  int systemError_ = 0;
  std::array<std::uint8_t, StreamBufferSize> buffer_{};
};

}  // namespace converters
