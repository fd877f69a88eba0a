#pragma once

#include <algorithm>

#include "packedtext/BlockWriter.h"
#include "packedtext/ByteScan.h"
#include "packedtext/ByteStreams.h"
#include "packedtext/PackedSink.h"
#include "packedtext/PlainCharset.h"
#include "packedtext/PlainLineReader.h"

namespace packedtext {

namespace pack_detail {

// Spaces beyond what one count byte holds are written as characters, so the
// line reads back exactly.
inline void PutLine(BlockWriter& writer, const IndentedLine& line) {
  const std::size_t spaces = line.padded ? FindFirstNotPadded<Sp>(line.text.data(), line.text.size())
                                         : FindFirstNot<Sp>(line.text.data(), line.text.size());
  const std::size_t indent = std::min(spaces, MaxIndent);
  writer.PutLine(static_cast<std::uint8_t>(CountBias + indent), line.text.subspan(indent), line.padded);
}

}  // namespace pack_detail

// Turns a plain text into a packed text: the header, every line as DLE,
// count byte, characters and CR, the end marker, in 512-byte blocks, and
// finally the length field. Each line read is shown on the echo first, in
// CP437 as it is packed. The form says how the text's lines end and what
// character set it is in; what was decided goes to the report.
template <LineShow Echo>
ConversionResult PackText(ByteSource& plain, PackedSink& packed, Echo& echo, const PlainForm& form = {},
                          PlainReport* report = nullptr) {
  BlockWriter writer(packed);
  for (std::size_t i = 0; i < HeaderSize; ++i) writer.PutByte(0);

  PlainCharset charset(form.charset);
  PlainLineReader reader(plain, form.ends, charset.RawBytesNeeded());
  const auto tell = [&] {
    if (report == nullptr) return;
    *report = {reader.Ends(), charset.Decided(), charset.Unmapped(), charset.FirstUnmappedLine()};
  };
  for (std::size_t number = 1;; ++number) {
    IndentedLine line;
    const PlainLineReader::Status status = reader.ReadLine(line);
    if (status == PlainLineReader::Status::End) break;
    if (status == PlainLineReader::Status::Failed) {
      writer.Abandon();
      tell();
      return {ConversionOutcome::ReadFailed, reader.Error()};
    }
    if (form.charset != Charset::Cp437) {
      line = charset.Convert(line, number);
      reader.KeepUpTo(charset.RawBytesNeeded());
    }
    echo.ShowLine(line);
    pack_detail::PutLine(writer, line);
    if (writer.Error() != 0) {
      tell();
      return {ConversionOutcome::WriteFailed, writer.Error()};
    }
  }
  tell();

  writer.PutByte(Dle);
  writer.PutByte(Sp);
  writer.PutByte(Nul);
  return writer.Finish();
}

}  // namespace packedtext
