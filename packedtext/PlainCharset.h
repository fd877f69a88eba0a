#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "packedtext/ByteScan.h"
#include "packedtext/ByteStreams.h"
#include "packedtext/LineBuffer.h"
#include "packedtext/PlainLineReader.h"

namespace packedtext {

// The character set of a plain text. The remote system knows only CP437.
enum class Charset {
  FirstDecides,  // the first byte above 127 decides: UTF-8 when it begins a valid sequence, else CP437
  Cp437,         // bytes pass unchanged
  Utf8,          // converted to CP437; characters it has no form for become '?'
};

// How a plain text is to be read.
struct PlainForm {
  LineEnds ends = LineEnds::FirstDecides;
  Charset charset = Charset::FirstDecides;
};

// What reading a plain text found, for telling the user.
struct PlainReport {
  LineEnds ends = LineEnds::FirstDecides;  // still FirstDecides: the text had no line end
  Charset charset = Charset::FirstDecides;  // still FirstDecides: the text was ASCII
  std::size_t unmapped = 0;                 // characters written as '?'
  std::size_t firstUnmappedLine = 0;        // counted from 1
};

// The length of the valid UTF-8 sequence at bytes, with its character; 0
// for a malformed, overlong or incomplete one, or a surrogate.
std::size_t Utf8SequenceAt(const std::uint8_t* bytes, std::size_t count, char32_t& character);

// Turns the raw lines of a plain text into CP437 lines of at most 255
// characters. Until the character set is decided, and for UTF-8, a raw line
// may be up to RawLineCapacity bytes.
class PlainCharset {
 public:
  explicit PlainCharset(Charset charset) : charset_(charset) {}

  IndentedLine Convert(IndentedLine raw, std::size_t lineNumber) {
    if (charset_ == Charset::Cp437) return raw;
    const std::size_t high = raw.padded ? FindFirstHighPadded(raw.text.data(), raw.text.size())
                                        : FindFirstHigh(raw.text.data(), raw.text.size());
    if (high < raw.text.size()) {
      if (charset_ == Charset::FirstDecides) Decide(raw.text.subspan(high));
      if (charset_ == Charset::Utf8) return FromUtf8(raw.text, high, lineNumber);
    }
    raw.text = raw.text.first(std::min(raw.text.size(), LineCapacity));
    return raw;
  }

  Charset Decided() const { return charset_; }
  // What the line reader has to keep of a line for Convert.
  std::size_t RawBytesNeeded() const { return charset_ == Charset::Cp437 ? LineCapacity : RawLineCapacity; }
  std::size_t Unmapped() const { return unmapped_; }
  std::size_t FirstUnmappedLine() const { return firstUnmappedLine_; }

 private:
  void Decide(std::span<const std::uint8_t> fromFirstHigh);
  IndentedLine FromUtf8(std::span<const std::uint8_t> text, std::size_t ascii, std::size_t lineNumber);

  Charset charset_;
  LineBuffer converted_;
  std::size_t unmapped_ = 0;
  std::size_t firstUnmappedLine_ = 0;
};

}  // namespace packedtext
