/*
 * Serves block reads, lent spans and dialogue lines from one window of the buffer, the bytes from
 * position_ up to count_. Each method calls Fill only when that window is empty, so the calls can
 * be mixed without losing bytes. The end of input and a failed read both set ended_, after which
 * the descriptor is not read again.
 */
#include "converters/BufferedReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/DosErrors.h"

namespace converters {

bool BufferedReader::Fill() {
  if (ended_) return false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got > 0) {
      position_ = 0;
      count_ = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = common::dos::ReadFault;
      systemError_ = errno;
    }
    ended_ = true;
    return false;
  }
}

packedtext::ReadResult BufferedReader::Read(std::span<std::uint8_t> into) {
  std::size_t done = 0;
  while (done < into.size()) {
    if (position_ == count_ && !Fill()) break;
    const std::size_t n = std::min(into.size() - done, count_ - position_);
    std::memcpy(into.data() + done, buffer_.data() + position_, n);
    position_ += n;
    done += n;
  }
  return {done, done < into.size() ? error_ : std::uint8_t{0}};
}

packedtext::LentBytes BufferedReader::Lend(std::span<std::uint8_t>) {
  if (position_ == count_ && !Fill()) return {{}, error_};
  const std::span<const std::uint8_t> lent(buffer_.data() + position_, count_ - position_);
  // The whole window counts as consumed here, but the span still points into buffer_, so it holds
  // only until the next Fill overwrites it.
  position_ = count_;
  return {lent, 0};
}

bool BufferedReader::ReadLine(packedtext::Line& line) {
  line.Clear();
  std::size_t seen = 0;
  for (;;) {
    if (position_ == count_ && !Fill()) return seen > 0;
    const std::uint8_t c = buffer_[position_++];
    if (c == packedtext::Lf) {
      // A CR that is still in the line is the first half of a DOS line end.
      if (seen > 0 && seen <= line.Capacity && line.Back() == packedtext::Cr) line.PopBack();
      return true;
    }
    line.Append(c);
    // Counts discarded bytes too, so in an overlong line the last kept character is not mistaken
    // for the one before the LF.
    ++seen;
  }
}

}  // namespace converters
