#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "packedtext/ByteCopy.h"
#include "packedtext/ByteStreams.h"
#include "packedtext/PackedSink.h"

namespace packedtext {

// The block buffer of the packed file. The first block is held back until a
// second one is complete, so a text of up to two blocks gets its length
// field before anything is written and needs no rewrite; this is what lets
// such a text go to a pipe whole.
class BlockWriter {
 public:
  explicit BlockWriter(PackedSink& sink) : sink_(sink) {}

  void PutByte(std::uint8_t byte) {
    block_[fill_++] = byte;
    ++byteTotal_;
    if (fill_ == BlockSize) {
      EmitFullBlock();
      fill_ = 0;
    }
  }

  void PutBytes(const std::uint8_t* bytes, std::size_t count);

  // DLE, the count byte, the text (at most a line's capacity) and CR. The
  // line is built past the block's end when it does not fit, and what lies
  // beyond the block moves to the start of the next one.
  void PutLine(std::uint8_t countByte, std::span<const std::uint8_t> text, bool padded) {
    std::uint8_t* to = block_.data() + fill_;
    to[0] = Dle;
    to[1] = countByte;
    if (padded) {
      CopyPadded(to + 2, text.data(), text.size());
    } else {
      CopyBytes(to + 2, text.data(), text.size());
    }
    to[2 + text.size()] = Cr;
    const std::size_t size = text.size() + 3;
    byteTotal_ += static_cast<std::uint32_t>(size);
    fill_ = static_cast<std::uint16_t>(fill_ + size);
    if (fill_ >= BlockSize) MoveOverflow();
  }

  // Writes what is left and fills in the length field.
  ConversionResult Finish();
  // Writes what is left without touching the length field, which stays 0 to
  // mark the file as unfinished.
  void Abandon();

  std::uint32_t ByteTotal() const { return byteTotal_; }
  // The first write error; once set, nothing more is written.
  std::uint8_t Error() const { return error_; }

 private:
  using Block = std::array<std::uint8_t, BlockSize>;

  void EmitFullBlock();
  void MoveOverflow();
  std::span<const std::uint8_t, BlockSize> CurrentBlock() const;
  void HoldFirst();
  void WriteOut(std::span<const std::uint8_t, BlockSize> block);
  void WriteHeldFirst();
  void WriteLastPart();

  PackedSink& sink_;
  // Room past the block for the longest line and what its padded copy writes.
  std::array<std::uint8_t, BlockSize + LineCapacity + 3 + CopyPadding> block_{};
  Block first_{};
  std::uint16_t fill_ = 0;
  std::uint32_t byteTotal_ = 0;
  bool firstHeld_ = false;
  bool firstWritten_ = false;
  std::uint8_t error_ = 0;
};

}  // namespace packedtext
