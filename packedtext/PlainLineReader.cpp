/*
 * Cuts lent bytes into lines, without copying where it can. ReadLine picks the ReadLineAs for the
 * current kind of line end, which hands a line on in place or, when no end lies in the bytes at
 * hand, leaves it to GatherLine to collect across lends. Available fetches more bytes, and
 * EndLineAt records what the ender means for the next call.
 */
#include "packedtext/PlainLineReader.h"

#include <algorithm>

#include "packedtext/ByteScan.h"

namespace packedtext {
namespace {

// The next line end or Ctrl-Z. Until the first line end has decided, both
// kinds are looked for.
template <LineEnds Ends>
[[gnu::always_inline]] inline std::size_t FindEnd(const std::uint8_t* bytes, std::size_t count) {
  if constexpr (Ends == LineEnds::Cr) {
    return count >= 64 ? FindFirstOfLong<Cr, CtrlZ>(bytes, count) : FindFirstOf<Cr, CtrlZ>(bytes, count);
  } else if constexpr (Ends == LineEnds::Lf) {
    return count >= 64 ? FindFirstOfLong<Lf, CtrlZ>(bytes, count) : FindFirstOf<Lf, CtrlZ>(bytes, count);
  } else {
    return count >= 64 ? FindFirstOfLong<Cr, Lf, CtrlZ>(bytes, count) : FindFirstOf<Cr, Lf, CtrlZ>(bytes, count);
  }
}

}  // namespace

bool PlainLineReader::Available() {
  if (position_ < count_) return true;
  if (sourceEnded_) return false;
  const LentBytes lent = source_.Lend(scratch_);
  bytes_ = lent.bytes.data();
  position_ = 0;
  count_ = lent.bytes.size();
  if (lent.error != 0) error_ = lent.error;
  // Bytes that came with an error are still used up first; after that, or after an empty lend, the
  // source is not asked again.
  if (lent.error != 0 || count_ == 0) sourceEnded_ = true;
  return count_ > 0;
}

void PlainLineReader::EndLineAt(std::uint8_t ender) {
  if (ender == CtrlZ) {
    textEnded_ = true;
    return;
  }
  if (ends_ == LineEnds::FirstDecides) ends_ = ender == Cr ? LineEnds::Cr : LineEnds::Lf;
  // Looked at with the next line, so this one is handed on first.
  if (ender == Cr) lfMayFollow_ = true;
}

PlainLineReader::Status PlainLineReader::ReadLine(IndentedLine& line) {
  switch (ends_) {
    case LineEnds::Cr:
      return ReadLineAs<LineEnds::Cr>(line);
    case LineEnds::Lf:
      return ReadLineAs<LineEnds::Lf>(line);
    case LineEnds::FirstDecides:
      break;
  }
  return ReadLineAs<LineEnds::FirstDecides>(line);
}

template <LineEnds Ends>
PlainLineReader::Status PlainLineReader::ReadLineAs(IndentedLine& line) {
  if (lfMayFollow_) {
    lfMayFollow_ = false;
    if (Available() && bytes_[position_] == Lf) ++position_;
  }
  if (textEnded_) return Status::End;
  if (!Available()) return error_ != 0 ? Status::Failed : Status::End;
  // Ctrl-Z at the start of a line would otherwise yield an extra empty line.
  if (bytes_[position_] == CtrlZ) {
    textEnded_ = true;
    return Status::End;
  }
  const std::uint8_t* start = bytes_ + position_;
  const std::size_t left = count_ - position_;
  const std::size_t n = FindEnd<Ends>(start, left);
  if (n == left) return GatherLine<Ends>(line);
  std::size_t length = n;
  // With LF ends, "ab" CR LF gives n = 3 and length 2.
  if (Ends == LineEnds::Lf && start[n] == Lf && n > 0 && start[n - 1] == Cr) --length;
  const std::size_t kept = std::min(length, kept_);  // past that the rest is dropped
  line = {0, {start, kept}, left >= kept + CopyPadding};
  position_ += n + 1;
  EndLineAt(start[n]);
  return Status::GotLine;
}

template <LineEnds Ends>
PlainLineReader::Status PlainLineReader::GatherLine(IndentedLine& line) {
  gathered_.Clear();
  // Counts dropped bytes too, so taking off a CR cannot cost a kept character: 300 characters and
  // CR LF give 301, then 300, cut to kept_.
  std::size_t seen = 0;
  bool lastWasCr = false;
  while (Available()) {
    const std::uint8_t* run = bytes_ + position_;
    const std::size_t left = count_ - position_;
    const std::size_t n = FindEnd<Ends>(run, left);
    gathered_.Append(run, n);  // past its capacity the rest is dropped
    seen += n;
    // An empty run leaves this as it was, so a CR at the end of one lend still pairs with an LF
    // starting the next.
    if (n > 0) lastWasCr = run[n - 1] == Cr;
    position_ += n;
    if (n == left) continue;
    const std::uint8_t ender = bytes_[position_++];
    if (Ends == LineEnds::Lf && ender == Lf && lastWasCr) --seen;
    line = {0, gathered_.Bytes().first(std::min({seen, kept_, gathered_.Length()})), false};
    EndLineAt(ender);
    return Status::GotLine;
  }
  // The data ended without a line end, so what was gathered is the last line, unless reading
  // failed.
  line = {0, gathered_.Bytes().first(std::min({seen, kept_, gathered_.Length()})), false};
  return error_ != 0 ? Status::Failed : Status::GotLine;
}

}  // namespace packedtext
