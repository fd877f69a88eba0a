#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "packedtext/ByteScan.h"
#include "packedtext/ByteStreams.h"
#include "packedtext/LineBuffer.h"
#include "packedtext/PackedFormat.h"

namespace packedtext {
namespace unpack_detail {

// The reader's state carries over from one record to the next, so their
// borders change nothing and the text is taken in whatever runs the source
// lends; a source without a buffer of its own reads this many records at once.
inline constexpr std::size_t RecordsPerRead = 64;

struct SimpleLine {
  IndentedLine line;
  std::size_t size = 0;  // its bytes in the packed text; 0: not a simple line
};

// The common line is an indent code, characters and a CR. When the bytes at
// hand hold it whole and it fits the line's capacity, it goes out straight
// from where it was read; every other line is gathered byte by byte.
[[gnu::always_inline]] inline SimpleLine FindSimpleLine(const std::uint8_t* bytes, std::size_t count) {
  if (count < 3 || bytes[0] != Dle) return {};
  const std::size_t spaces = bytes[1] > CountBias ? bytes[1] - CountBias : 0;
  const std::size_t rest = count - 2;
  const std::size_t length = rest >= 64 ? FindFirstOfLong<Cr, Dle, Nul>(bytes + 2, rest)
                                        : FindFirstOf<Cr, Dle, Nul>(bytes + 2, rest);
  if (length == rest || bytes[2 + length] != Cr || spaces + length > LineCapacity) return {};
  return {{spaces, {bytes + 2, length}, rest >= length + CopyPadding}, length + 3};
}

template <PlainSink Sink, LineShow Echo>
class Unpacker {
 public:
  Unpacker(Sink& plain, Echo& echo) : plain_(plain), echo_(echo) {}

  // Interprets bytes; false once the end marker's NUL or a failed write ends the text.
  bool Take(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
      // With nothing gathered and no count byte due, a simple line is taken whole.
      if (!indentPending_ && line_.Length() == 0) {
        if (const SimpleLine simple = FindSimpleLine(bytes + i, count - i); simple.size != 0) {
          if (!EmitLine(simple.line)) return false;
          i += simple.size;
          continue;
        }
      }
      const std::uint8_t c = bytes[i++];
      if (indentPending_) {
        indentPending_ = false;
        if (c > CountBias) line_.AppendSpaces(c - CountBias);
      } else if (c == Dle) {
        indentPending_ = true;
      } else if (c == Nul) {
        return false;
      } else if (c == Cr) {
        if (!EmitLine({0, line_.Bytes()})) return false;
        line_.Clear();
      } else {
        const std::size_t start = i - 1;
        i += FindFirstOf<Cr, Dle, Nul>(bytes + i, count - i);
        line_.Append(bytes + start, i - start);
      }
    }
    return true;
  }

  std::uint8_t WriteError() const { return writeError_; }

 private:
  [[gnu::always_inline]] bool EmitLine(IndentedLine line) {
    writeError_ = plain_.WriteLine(line);
    if (writeError_ != 0) return false;
    echo_.ShowLine(line);
    return true;
  }

  Sink& plain_;
  Echo& echo_;
  LineBuffer line_;
  bool indentPending_ = false;
  std::uint8_t writeError_ = 0;
};

}  // namespace unpack_detail

// Turns a packed text into plain text: every line completed by a CR goes to
// the plain sink with CR LF and to the echo. Reading stops at the end marker
// or at the end of the data; a short last record is read like any other.
// Characters after the last CR form no line.
template <PlainSink Sink, LineShow Echo>
ConversionResult UnpackText(ByteSource& packed, Sink& plain, Echo& echo) {
  unpack_detail::Unpacker<Sink, Echo> unpacker(plain, echo);
  std::array<std::uint8_t, unpack_detail::RecordsPerRead * RecordSize> scratch{};
  std::size_t skip = HeaderSize;  // the header is skipped unread
  for (;;) {
    const LentBytes lent = packed.Lend(scratch);
    const std::size_t skipped = std::min(skip, lent.bytes.size());
    skip -= skipped;
    const std::span<const std::uint8_t> text = lent.bytes.subspan(skipped);
    if (!text.empty() && !unpacker.Take(text.data(), text.size())) {
      if (unpacker.WriteError() != 0) return {ConversionOutcome::WriteFailed, unpacker.WriteError()};
      return {};
    }
    if (lent.error != 0) return {ConversionOutcome::ReadFailed, lent.error};
    if (lent.bytes.empty()) return {};
  }
}

}  // namespace packedtext
