/*
 * Gathers bytes into fixed-size blocks for the sink and puts the total length into the first one.
 * EmitFullBlock keeps the first full block in first_, and the next block to go out sends the held
 * one ahead of itself. Finish or Abandon has to come last, since a held block and a partly filled
 * one may still be in memory.
 */
#include "packedtext/BlockWriter.h"

#include <algorithm>

namespace packedtext {
namespace {

template <class Block>
void StoreLength(Block& block, std::uint32_t total) {
  // The high byte goes first: a total of 0x00012345 is stored as 00 01 23 45.
  for (std::size_t i = 0; i < 4; ++i) {
    block[LengthFieldOffset + i] = static_cast<std::uint8_t>(total >> (24 - 8 * i));
  }
}

}  // namespace

void BlockWriter::PutBytes(const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const std::size_t n = std::min(count, BlockSize - fill_);
    std::copy_n(bytes, n, block_.begin() + fill_);
    fill_ = static_cast<std::uint16_t>(fill_ + n);
    byteTotal_ += static_cast<std::uint32_t>(n);
    bytes += n;
    count -= n;
    if (fill_ == BlockSize) {
      EmitFullBlock();
      fill_ = 0;
    }
  }
}

void BlockWriter::WriteOut(std::span<const std::uint8_t, BlockSize> block) {
  if (error_ == 0) error_ = sink_.WriteBlock(block);
}

void BlockWriter::MoveOverflow() {
  // Emitting must come before the copy, which overwrites the start of the block. Ten bytes past
  // the end leave fill_ at 10.
  EmitFullBlock();
  fill_ = static_cast<std::uint16_t>(fill_ - BlockSize);
  std::copy_n(block_.begin() + BlockSize, fill_, block_.begin());
}

void BlockWriter::WriteHeldFirst() {
  if (!firstHeld_) return;
  WriteOut(first_);
  firstHeld_ = false;
  firstWritten_ = true;
}

std::span<const std::uint8_t, BlockSize> BlockWriter::CurrentBlock() const {
  return std::span<const std::uint8_t, BlockSize>(block_.data(), BlockSize);
}

void BlockWriter::HoldFirst() {
  std::copy_n(block_.begin(), BlockSize, first_.begin());
  firstHeld_ = true;
}

void BlockWriter::EmitFullBlock() {
  if (!firstHeld_ && !firstWritten_) {
    HoldFirst();
    return;
  }
  WriteHeldFirst();
  WriteOut(CurrentBlock());
}

void BlockWriter::WriteLastPart() {
  if (fill_ == 0) return;
  // The rest of the last block has no meaning; zeros keep the file reproducible.
  std::fill(block_.begin() + fill_, block_.begin() + BlockSize, std::uint8_t{0});
  if (!firstHeld_ && !firstWritten_) {
    HoldFirst();
    fill_ = 0;
    return;
  }
  WriteHeldFirst();
  WriteOut(CurrentBlock());
  fill_ = 0;
}

ConversionResult BlockWriter::Finish() {
  // Taken before WriteHeldFirst below sets the flag: only a first block already sent without its
  // length needs the rewrite.
  const bool needsRewrite = firstWritten_;
  if (!firstWritten_ && !firstHeld_) WriteLastPart();  // a text within one block becomes the held first block
  StoreLength(first_, byteTotal_);
  WriteHeldFirst();
  WriteLastPart();
  if (error_ != 0) return {ConversionOutcome::WriteFailed, error_};
  if (needsRewrite) {
    if (std::uint8_t error = sink_.RewriteFirstBlock(first_); error != 0) {
      return {ConversionOutcome::LengthNotFilled, error};
    }
  }
  return {};
}

void BlockWriter::Abandon() {
  // The order matters for a text within one block: WriteLastPart only holds it, and WriteHeldFirst
  // then sends it.
  WriteLastPart();
  WriteHeldFirst();
}

}  // namespace packedtext
