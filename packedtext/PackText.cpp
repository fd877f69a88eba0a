/*
 * Packs a plain text line by line. PlainLineReader cuts the source into lines, and each one is
 * echoed, then encoded by PutLine into the BlockWriter. The first read or write error ends the
 * loop and is returned with its code.
 */
#include "packedtext/PackText.h"

#include <algorithm>

#include "packedtext/BlockWriter.h"
#include "packedtext/PlainLineReader.h"

namespace packedtext {
namespace {

std::size_t LeadingSpaces(const LineBuffer& line) {
  std::size_t n = 0;
  while (n < line.Length() && line[n] == Sp) ++n;
  return n;
}

// Spaces beyond what one count byte holds are written as characters, so the
// line reads back exactly.
void PutLine(BlockWriter& writer, const LineBuffer& line) {
  // 230 leading spaces give an indent of 223, count byte 255, and 7 spaces left among the
  // characters.
  const std::size_t indent = std::min(LeadingSpaces(line), MaxIndent);
  writer.PutByte(Dle);
  writer.PutByte(static_cast<std::uint8_t>(CountBias + indent));
  writer.PutBytes(line.Data() + indent, line.Length() - indent);
  writer.PutByte(Cr);
}

}  // namespace

ConversionResult PackText(ByteSource& plain, PackedSink& packed, LineEcho& echo) {
  BlockWriter writer(packed);
  for (std::size_t i = 0; i < HeaderSize; ++i) writer.PutByte(0);

  PlainLineReader reader(plain);
  LineBuffer line;
  for (;;) {
    const PlainLineReader::Status status = reader.ReadLine(line);
    if (status == PlainLineReader::Status::End) break;
    if (status == PlainLineReader::Status::Failed) {
      writer.Abandon();
      return {ConversionOutcome::ReadFailed, reader.Error()};
    }
    echo.ShowLine({0, line.Bytes()});
    PutLine(writer, line);
    if (writer.Error() != 0) return {ConversionOutcome::WriteFailed, writer.Error()};
  }

  // An indent code of zero spaces, then the NUL at which unpacking stops.
  writer.PutByte(Dle);
  writer.PutByte(Sp);
  writer.PutByte(Nul);
  return writer.Finish();
}

}  // namespace packedtext
