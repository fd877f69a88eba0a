#include "packedtext/PlainLineReader.h"

#include <algorithm>

#include "packedtext/ByteScan.h"

namespace packedtext {

bool PlainLineReader::Available() {
  if (position_ < count_) return true;
  if (sourceEnded_) return false;
  const LentBytes lent = source_.Lend(scratch_);
  bytes_ = lent.bytes.data();
  position_ = 0;
  count_ = lent.bytes.size();
  if (lent.error != 0) error_ = lent.error;
  if (lent.error != 0 || count_ == 0) sourceEnded_ = true;
  return count_ > 0;
}

void PlainLineReader::EndLineAt(std::uint8_t ender) {
  if (ender == CtrlZ) {
    textEnded_ = true;
  } else {
    lfMayFollow_ = true;  // looked at with the next line, so this one is handed on first
  }
}

PlainLineReader::Status PlainLineReader::ReadLine(IndentedLine& line) {
  if (lfMayFollow_) {
    lfMayFollow_ = false;
    if (Available() && bytes_[position_] == Lf) ++position_;
  }
  if (textEnded_) return Status::End;
  if (!Available()) return error_ != 0 ? Status::Failed : Status::End;
  if (bytes_[position_] == CtrlZ) {
    textEnded_ = true;
    return Status::End;
  }
  const std::uint8_t* start = bytes_ + position_;
  const std::size_t left = count_ - position_;
  const std::size_t n = left >= 64 ? FindFirstOfLong<Cr, CtrlZ>(start, left) : FindFirstOf<Cr, CtrlZ>(start, left);
  if (n == left) return GatherLine(line);
  const std::size_t kept = std::min(n, LineCapacity);  // past 255 characters the rest is dropped
  line = {0, {start, kept}, left >= kept + CopyPadding};
  position_ += n + 1;
  EndLineAt(start[n]);
  return Status::GotLine;
}

PlainLineReader::Status PlainLineReader::GatherLine(IndentedLine& line) {
  gathered_.Clear();
  while (Available()) {
    const std::uint8_t* run = bytes_ + position_;
    const std::size_t left = count_ - position_;
    const std::size_t n = FindFirstOf<Cr, CtrlZ>(run, left);
    gathered_.Append(run, n);  // past 255 characters the rest is dropped
    position_ += n;
    if (n == left) continue;
    EndLineAt(bytes_[position_++]);
    line = {0, gathered_.Bytes(), false};
    return Status::GotLine;
  }
  line = {0, gathered_.Bytes(), false};
  return error_ != 0 ? Status::Failed : Status::GotLine;
}

}  // namespace packedtext
