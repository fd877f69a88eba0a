#include "packedtext/UnpackText.h"

#include <array>

#include "packedtext/PackedFormat.h"

namespace packedtext {
namespace {

constexpr std::array<std::uint8_t, 2> PlainLineEnd = {Cr, Lf};

enum class Step { Next, LineDone, TextDone };

// The reader's state, which carries over from one record to the next.
class Unpacker {
 public:
  Step Take(std::uint8_t c) {
    if (indentPending_) {
      indentPending_ = false;
      for (int spaces = c - CountBias; spaces > 0; --spaces) line_.Append(Sp);
      return Step::Next;
    }
    switch (c) {
      case Dle:
        indentPending_ = true;
        return Step::Next;
      case Nul:
        return Step::TextDone;
      case Cr:
        return Step::LineDone;
      default:
        line_.Append(c);
        return Step::Next;
    }
  }

  const Line& CurrentLine() const { return line_; }
  void StartLine() { line_.Clear(); }

 private:
  Line line_;
  bool indentPending_ = false;
};

std::uint8_t EmitLine(const Line& line, ByteSink& plain, LineEcho& echo) {
  const auto text = line.View();
  std::uint8_t error = plain.Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  if (error == 0) error = plain.Write(PlainLineEnd);
  if (error == 0) echo.Show(text);
  return error;
}

}  // namespace

ConversionResult UnpackText(ByteSource& packed, ByteSink& plain, LineEcho& echo) {
  Unpacker unpacker;
  std::array<std::uint8_t, RecordSize> record{};
  std::size_t position = HeaderSize;  // the header is skipped unread
  for (;;) {
    const ReadResult got = packed.Read(record);
    if (got.error != 0) return {ConversionOutcome::ReadFailed, got.error};
    for (; position < got.count; ++position) {
      const Step step = unpacker.Take(record[position]);
      if (step == Step::TextDone) return {};
      if (step == Step::LineDone) {
        if (std::uint8_t error = EmitLine(unpacker.CurrentLine(), plain, echo); error != 0) {
          return {ConversionOutcome::WriteFailed, error};
        }
        unpacker.StartLine();
      }
    }
    if (got.count < record.size()) return {};
    position = 0;
  }
}

}  // namespace packedtext
