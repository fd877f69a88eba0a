#include "packedtext/UnpackText.h"

#include <array>

#include "packedtext/ByteScan.h"
#include "packedtext/LineBuffer.h"
#include "packedtext/PackedFormat.h"

namespace packedtext {
namespace {

// Records are read several at a time: the reader's state carries over from
// one record to the next, so their borders change nothing.
constexpr std::size_t RecordsPerRead = 64;

std::uint8_t EmitLine(LineBuffer& line, ByteSink& plain, LineEcho& echo) {
  const std::uint8_t error = plain.Write(line.WithEnd(Cr, Lf));
  if (error == 0) echo.Show(line.View());
  return error;
}

class Unpacker {
 public:
  Unpacker(ByteSink& plain, LineEcho& echo) : plain_(plain), echo_(echo) {}

  // Interprets bytes; false once the end marker's NUL or a failed write ends the text.
  bool Take(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
      const std::uint8_t c = bytes[i++];
      if (indentPending_) {
        indentPending_ = false;
        if (c > CountBias) line_.AppendSpaces(c - CountBias);
      } else if (c == Dle) {
        indentPending_ = true;
      } else if (c == Nul) {
        return false;
      } else if (c == Cr) {
        writeError_ = EmitLine(line_, plain_, echo_);
        if (writeError_ != 0) return false;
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
  ByteSink& plain_;
  LineEcho& echo_;
  LineBuffer line_;
  bool indentPending_ = false;
  std::uint8_t writeError_ = 0;
};

}  // namespace

ConversionResult UnpackText(ByteSource& packed, ByteSink& plain, LineEcho& echo) {
  Unpacker unpacker(plain, echo);
  std::array<std::uint8_t, RecordsPerRead * RecordSize> records{};
  std::size_t skip = HeaderSize;  // the header is skipped unread
  for (;;) {
    const ReadResult got = packed.Read(records);
    if (got.count > skip && !unpacker.Take(records.data() + skip, got.count - skip)) {
      if (unpacker.WriteError() != 0) return {ConversionOutcome::WriteFailed, unpacker.WriteError()};
      return {};
    }
    if (got.error != 0) return {ConversionOutcome::ReadFailed, got.error};
    if (got.count < records.size()) return {};
    skip = 0;
  }
}

}  // namespace packedtext
