#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "packedtext/ByteCopy.h"
#include "packedtext/LineBuffer.h"

namespace packedtext {

// A line as the converters hand it on: spaces, then text taken straight from
// where it was read, so the common line needs no copy of its own on the way.
// The two together stay within a line's capacity.
struct IndentedLine {
  std::size_t spaces = 0;
  std::span<const std::uint8_t> text;
  bool padded = false;  // text may be read CopyPadding bytes past its end
};

// Error values are DOS result codes; 0 is success.
struct ReadResult {
  std::size_t count = 0;
  std::uint8_t error = 0;
};

// Bytes a source lends; error set means the data failed right after them.
struct LentBytes {
  std::span<const std::uint8_t> bytes;
  std::uint8_t error = 0;
};

// Where the converters take their bytes from. A read fills the whole span
// unless the data ends or fails first.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual ReadResult Read(std::span<std::uint8_t> into) = 0;

  // The next bytes, as many as are at hand, straight from the source's own
  // buffer where it has one, so a converter reads them without a copy; they
  // stay valid until the next call. Sources without a buffer fill scratch.
  // No bytes and no error: the data has ended.
  virtual LentBytes Lend(std::span<std::uint8_t> scratch) {
    const ReadResult got = Read(scratch);
    return {scratch.first(got.count), got.error};
  }
};

// Where converted bytes go. After a failure every later write fails too.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual std::uint8_t Write(std::span<const std::uint8_t> bytes) = 0;

  // The line and CR LF, written whole or not at all.
  virtual std::uint8_t WriteLine(IndentedLine line) {
    LineBuffer whole;
    whole.AppendSpaces(line.spaces);
    whole.Append(line.text.data(), line.text.size());
    return Write(whole.WithEnd(Cr, Lf));
  }
};

// Shows each converted line to the user; what it does on its own failure is
// its business, the conversion goes on regardless.
class LineEcho {
 public:
  virtual ~LineEcho() = default;
  virtual void Show(std::string_view line) = 0;

  virtual void ShowLine(IndentedLine line) {
    LineBuffer whole;
    whole.AppendSpaces(line.spaces);
    whole.Append(line.text.data(), line.text.size());
    Show(whole.View());
  }
};

// The conversions are templates over their sink and echo: a ByteSink and a
// LineEcho, or types with the same calls, so that the final classes of a
// program are called directly, line after line, instead of through a
// virtual call each.
template <class Sink>
concept PlainSink = requires(Sink& sink, IndentedLine line) {
  { sink.WriteLine(line) } -> std::convertible_to<std::uint8_t>;
};

template <class Echo>
concept LineShow = requires(Echo& echo, IndentedLine line) { echo.ShowLine(line); };

enum class ConversionOutcome {
  Done,
  ReadFailed,
  WriteFailed,
  LengthNotFilled,  // everything written, but the length field could not be put in
};

struct ConversionResult {
  ConversionOutcome outcome = ConversionOutcome::Done;
  std::uint8_t error = 0;
};

}  // namespace packedtext
