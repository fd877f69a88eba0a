#include "packedtext/PlainLineReader.h"

namespace packedtext {

int PlainLineReader::Peek() {
  if (position_ == count_) {
    if (sourceEnded_) return NoByte;
    const ReadResult got = source_.Read(chunk_);
    position_ = 0;
    count_ = got.count;
    if (got.error != 0) error_ = got.error;
    if (got.error != 0 || got.count < chunk_.size()) sourceEnded_ = true;
    if (count_ == 0) return NoByte;
  }
  return chunk_[position_];
}

int PlainLineReader::Next() {
  const int c = Peek();
  if (c != NoByte) ++position_;
  return c;
}

PlainLineReader::Status PlainLineReader::ReadLine(Line& line) {
  line.Clear();
  if (textEnded_) return Status::End;
  int c = Peek();
  if (c == NoByte) return error_ != 0 ? Status::Failed : Status::End;
  if (c == CtrlZ) {
    textEnded_ = true;
    return Status::End;
  }
  while ((c = Next()) != NoByte) {
    if (c == CtrlZ) {
      textEnded_ = true;
      return Status::GotLine;
    }
    if (c == Cr) {
      if (Peek() == Lf) Next();
      return Status::GotLine;
    }
    line.Append(static_cast<std::uint8_t>(c));  // past 255 characters this drops the byte
  }
  return error_ != 0 ? Status::Failed : Status::GotLine;
}

}  // namespace packedtext
