#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "packedtext/ByteStreams.h"
#include "packedtext/PackedFormat.h"

namespace converters {

inline constexpr std::size_t StreamBufferSize = std::size_t{64} * 1024;

// Reads a file descriptor through one buffer. The dialogue's answers and,
// for an empty file name, the text itself come from the same standard-input
// reader, so nothing read ahead for one is lost to the other.
class BufferedReader : public packedtext::ByteSource {
 public:
  explicit BufferedReader(int fd) : fd_(fd) {}
  BufferedReader(const BufferedReader&) = delete;
  BufferedReader& operator=(const BufferedReader&) = delete;

  packedtext::ReadResult Read(std::span<std::uint8_t> into) override;
  // Whatever the buffer holds, or the next read of the descriptor.
  packedtext::LentBytes Lend(std::span<std::uint8_t> scratch) override;

  // One line of the dialogue: its first 255 characters, without the LF (or
  // CR LF) that ends it; the rest of a longer line is discarded. False at
  // the end of the input (or a failed read) before any byte of a line.
  bool ReadLine(packedtext::Line& line);

  // errno of the read that failed.
  int SystemError() const { return systemError_; }

 private:
  bool Fill();

  int fd_;
  std::size_t position_ = 0;
  std::size_t count_ = 0;
  bool ended_ = false;
  std::uint8_t error_ = 0;
  int systemError_ = 0;
  std::array<std::uint8_t, StreamBufferSize> buffer_{};
};

}  // namespace converters
