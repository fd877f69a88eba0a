#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace packedtext {

// Error values are DOS result codes; 0 is success.
struct ReadResult {
  std::size_t count = 0;
  std::uint8_t error = 0;
};

// Where the converters take their bytes from. A read fills the whole span
// unless the data ends or fails first.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual ReadResult Read(std::span<std::uint8_t> into) = 0;
};

// Where converted bytes go. After a failure every later write fails too.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual std::uint8_t Write(std::span<const std::uint8_t> bytes) = 0;
};

// Shows each converted line to the user; what it does on its own failure is
// its business, the conversion goes on regardless.
class LineEcho {
 public:
  virtual ~LineEcho() = default;
  virtual void Show(std::string_view line) = 0;
};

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
