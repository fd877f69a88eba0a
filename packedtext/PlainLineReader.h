#pragma once

#include <array>
#include <cstdint>

#include "packedtext/ByteStreams.h"
#include "packedtext/LineBuffer.h"
#include "packedtext/PackedFormat.h"

namespace packedtext {

// Splits a plain text into lines the way DOS text files are read: a line ends
// at CR (an LF right after it belongs to the line end), Ctrl-Z ends the text,
// the end of the data ends the last line. Of a longer line the first 255
// characters are kept and the rest up to its line end is skipped.
class PlainLineReader {
 public:
  enum class Status { GotLine, End, Failed };

  explicit PlainLineReader(ByteSource& source) : source_(source) {}

  // The next line (its spaces are part of its text), valid until the next
  // call. A line that lies whole within the bytes the source lent is handed
  // on where it lies; only a line across their end is gathered.
  Status ReadLine(IndentedLine& line);
  std::uint8_t Error() const { return error_; }

 private:
  // Makes at least one byte available unless the source is used up.
  bool Available();
  Status GatherLine(IndentedLine& line);
  void EndLineAt(std::uint8_t ender);

  ByteSource& source_;
  std::array<std::uint8_t, 16 * BlockSize> scratch_{};
  LineBuffer gathered_;
  const std::uint8_t* bytes_ = nullptr;
  std::size_t position_ = 0;
  std::size_t count_ = 0;
  bool sourceEnded_ = false;
  bool textEnded_ = false;
  bool lfMayFollow_ = false;  // the last line ended at a CR whose LF is not yet seen
  std::uint8_t error_ = 0;
};

}  // namespace packedtext
