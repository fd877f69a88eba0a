#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/DosErrors.h"
#include "packedtext/ByteStreams.h"
#include "packedtext/PackedSink.h"

namespace packedtext::testing {

constexpr std::size_t Never = std::numeric_limits<std::size_t>::max();
using common::dos::ReadFault;
using common::dos::WriteFault;

// Bytes from a string; with failAt, the read that would pass that offset
// delivers the bytes before it and fails.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes, std::size_t failAt = Never) : bytes_(std::move(bytes)), failAt_(failAt) {}

  ReadResult Read(std::span<std::uint8_t> into) override {
    const std::size_t end = std::min(failAt_, bytes_.size());
    // The inner min keeps the subtraction from going below zero. With ten bytes and failAt 6,
    // reads of four deliver four bytes, then two with a fault, then none with a fault.
    const std::size_t n = std::min(into.size(), end - std::min(end, position_));
    std::memcpy(into.data(), bytes_.data() + position_, n);
    position_ += n;
    // A read that ends exactly at failAt still succeeds. A short read at the plain end of the data
    // carries no error.
    const bool failed = n < into.size() && position_ == failAt_;
    return {n, failed ? ReadFault : std::uint8_t{0}};
  }

 private:
  std::string bytes_;
  std::size_t failAt_;
  std::size_t position_ = 0;
};

// Bytes lent in pieces of random size, as a pipe delivers them. Each piece
// is a heap block of its own exact size, so a sanitizer sees any read past it.
class LendingSource : public ByteSource {
 public:
  // The same seed gives the same piece sizes, so a failure can be repeated. largest must be at
  // least 1.
  LendingSource(std::string bytes, unsigned seed, std::size_t largest)
      : bytes_(std::move(bytes)), random_(seed), size_(1, largest) {}

  ReadResult Read(std::span<std::uint8_t> into) override {
    const std::size_t n = std::min(into.size(), bytes_.size() - position_);
    std::memcpy(into.data(), bytes_.data() + position_, n);
    position_ += n;
    return {n, 0};
  }

  LentBytes Lend(std::span<std::uint8_t>) override {
    // The caller's buffer is not used. At the end of the data the piece is empty, with no error.
    const std::size_t n = std::min(size_(random_), bytes_.size() - position_);
    const auto* from = reinterpret_cast<const std::uint8_t*>(bytes_.data()) + position_;
    // The new block replaces the last one, so lent bytes are valid only until the next Lend.
    piece_ = std::vector<std::uint8_t>(from, from + n);
    position_ += n;
    return {{piece_.data(), n}, 0};
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::vector<std::uint8_t> piece_;
  std::mt19937 random_;
  std::uniform_int_distribution<std::size_t> size_;
};

// Collects bytes; refuses every write once it holds failAt bytes.
class MemorySink : public ByteSink {
 public:
  explicit MemorySink(std::size_t failAt = Never) : failAt_(failAt) {}

  std::uint8_t Write(std::span<const std::uint8_t> bytes) override {
    // A write that would pass the limit is refused whole. With failAt 10 and eight bytes held,
    // three more are refused but two still fit.
    if (bytes_.size() + bytes.size() > failAt_) return WriteFault;
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 0;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::size_t failAt_;
  std::string bytes_;
};

// A packed file in memory; a pipe when not seekable.
class MemoryPackedFile : public PackedSink {
 public:
  explicit MemoryPackedFile(bool seekable = true, std::size_t failAtBlock = Never)
      : seekable_(seekable), failAtBlock_(failAtBlock) {}

  std::uint8_t WriteBlock(std::span<const std::uint8_t, BlockSize> block) override {
    // The number of blocks held is the index of the next one, so failAtBlock 2 accepts two blocks
    // and refuses the third. Later ones fail as well, since nothing was added.
    if (bytes_.size() / BlockSize == failAtBlock_) return WriteFault;
    bytes_.append(reinterpret_cast<const char*>(block.data()), block.size());
    return 0;
  }
  std::uint8_t RewriteFirstBlock(std::span<const std::uint8_t, BlockSize> block) override {
    // Attempts are counted before the check, so refused rewrites show up in Rewrites too.
    ++rewrites_;
    if (!seekable_ || bytes_.size() < BlockSize) return 5;
    std::memcpy(bytes_.data(), block.data(), block.size());
    return 0;
  }
  const std::string& Bytes() const { return bytes_; }
  int Rewrites() const { return rewrites_; }

 private:
  bool seekable_;
  std::size_t failAtBlock_;
  std::string bytes_;
  int rewrites_ = 0;
};

class RecordingEcho : public LineEcho {
 public:
  // Each line is copied into a string, because the view may not outlive the call.
  void Show(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

inline std::uint32_t LengthField(const std::string& packed) {
  std::uint32_t value = 0;
  // Reads bytes 4 to 7 with the highest first: 00 00 01 2C gives 300. The cast keeps bytes above
  // 0x7F from being sign-extended, and at throws if the data is shorter than eight bytes.
  for (std::size_t i = 4; i < 8; ++i) value = value << 8 | static_cast<std::uint8_t>(packed.at(i));
  return value;
}

}  // namespace packedtext::testing
