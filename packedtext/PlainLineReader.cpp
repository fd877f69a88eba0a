#include "packedtext/PlainLineReader.h"

#include "packedtext/ByteScan.h"

namespace packedtext {

bool PlainLineReader::Available() {
  if (position_ < count_) return true;
  if (sourceEnded_) return false;
  const ReadResult got = source_.Read(chunk_);
  position_ = 0;
  count_ = got.count;
  if (got.error != 0) error_ = got.error;
  if (got.error != 0 || got.count < chunk_.size()) sourceEnded_ = true;
  return count_ > 0;
}

PlainLineReader::Status PlainLineReader::ReadLine(LineBuffer& line) {
  line.Clear();
  if (textEnded_) return Status::End;
  if (!Available()) return error_ != 0 ? Status::Failed : Status::End;
  if (chunk_[position_] == CtrlZ) {
    textEnded_ = true;
    return Status::End;
  }
  while (Available()) {
    const std::uint8_t* run = chunk_.data() + position_;
    const std::size_t left = count_ - position_;
    const std::size_t n = FindFirstOf<Cr, CtrlZ>(run, left);
    line.Append(run, n);  // past 255 characters the rest is dropped
    position_ += n;
    if (n == left) continue;
    if (chunk_[position_++] == CtrlZ) {
      textEnded_ = true;
      return Status::GotLine;
    }
    if (Available() && chunk_[position_] == Lf) ++position_;
    return Status::GotLine;
  }
  return error_ != 0 ? Status::Failed : Status::GotLine;
}

}  // namespace packedtext
