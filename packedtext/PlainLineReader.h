#pragma once

#include <array>
#include <cstdint>

#include "packedtext/ByteStreams.h"
#include "packedtext/LineBuffer.h"
#include "packedtext/PackedFormat.h"

namespace packedtext {

// How a plain text's lines end.
enum class LineEnds {
  FirstDecides,  // the text's first CR or LF decides between the two below
  Cr,            // DOS: CR ends a line, an LF right after it belongs to the line end, a lone LF is a character
  Lf,            // Linux: LF ends a line, a CR right before it belongs to the line end, a lone CR is a character
};

// The most bytes a line of 255 characters takes in UTF-8.
inline constexpr std::size_t RawLineCapacity = 4 * LineCapacity;

// Splits a plain text into lines: Ctrl-Z ends the text, the end of the data
// ends the last line. Of a longer line the first bytes up to the kept length
// are handed on and the rest up to its line end is skipped.
class PlainLineReader {
 public:
  enum class Status { GotLine, End, Failed };

  explicit PlainLineReader(ByteSource& source, LineEnds ends = LineEnds::Cr, std::size_t kept = LineCapacity)
      : source_(source), ends_(ends), kept_(kept) {}

  // The next line (its spaces are part of its text), valid until the next
  // call. A line that lies whole within the bytes the source lent is handed
  // on where it lies; only a line across their end is gathered.
  Status ReadLine(IndentedLine& line);
  std::uint8_t Error() const { return error_; }

  // From the next line on; at most RawLineCapacity.
  void KeepUpTo(std::size_t kept) { kept_ = kept; }
  // What the first line end decided, once there was one.
  LineEnds Ends() const { return ends_; }

 private:
  template <LineEnds Ends>
  Status ReadLineAs(IndentedLine& line);
  template <LineEnds Ends>
  Status GatherLine(IndentedLine& line);
  // Makes at least one byte available unless the source is used up.
  bool Available();
  void EndLineAt(std::uint8_t ender);

  ByteSource& source_;
  LineEnds ends_;
  std::size_t kept_;
  std::array<std::uint8_t, 16 * BlockSize> scratch_{};
  BasicLineBuffer<RawLineCapacity> gathered_;
  const std::uint8_t* bytes_ = nullptr;
  std::size_t position_ = 0;
  std::size_t count_ = 0;
  bool sourceEnded_ = false;
  bool textEnded_ = false;
  bool lfMayFollow_ = false;  // the last line ended at a CR whose LF is not yet seen
  std::uint8_t error_ = 0;
};

}  // namespace packedtext
