/*
 * Checks UnpackText by feeding it packed bytes built by hand and comparing the plain text, the
 * echoed lines and the outcome. The helper Unpack connects memory streams to the converter and can
 * make reading or writing fail at a chosen byte. Blocks pads a stream as in a finished file; some
 * cases go without it to show that short or cut files are converted too. The table settles what
 * the reader passes over and where its limits lie.
 */
#include "packedtext/UnpackText.h"

#include <gtest/gtest.h>

#include <string>

#include "MemoryStreams.h"

namespace packedtext {
namespace {

using namespace std::string_literals;
using testing::MemorySink;
using testing::MemorySource;
using testing::RecordingEcho;

// The length in it, 20, fits the worked example; other cases reuse it whatever their size, since
// the reader does not go by it. Without the s suffix the string would end at its first NUL and be
// empty.
const std::string Header = "\0\0\0\0\0\0\0\x14"s;
const std::string EndMarker = "\x10\x20\0"s;

struct Unpacked {
  std::string plain;
  std::vector<std::string> shown;
  ConversionResult result;
};

// Both failure points count bytes from the start of their stream.
Unpacked Unpack(const std::string& packed, std::size_t readFailAt = testing::Never,
                std::size_t writeFailAt = testing::Never) {
  MemorySource source(packed, readFailAt);
  MemorySink sink(writeFailAt);
  RecordingEcho echo;
  Unpacked out;
  out.result = UnpackText(source, sink, echo);
  out.plain = sink.Bytes();
  out.shown = echo.lines;
  return out;
}

// A packed file as the writer leaves it: whole blocks, zero fill.
std::string Blocks(const std::string& bytes) {
  std::string file = bytes;
  // Rounds up by whole-number division: 20 bytes give (20 + 511) / 512 = 1 block, exactly 512 also
  // give 1, and an empty string stays empty.
  file.resize((file.size() + BlockSize - 1) / BlockSize * BlockSize, '\0');
  return file;
}

TEST(UnpackText, WorkedExampleGivesTenBytes) {
  const Unpacked out = Unpack(Blocks(Header + "\x10\x20" "AB\r\x10\x23" "C\r" + EndMarker));
  EXPECT_EQ(out.plain, "AB\r\n   C\r\n");
  EXPECT_EQ(out.shown, (std::vector<std::string>{"AB", "   C"}));
  EXPECT_EQ(out.result.outcome, ConversionOutcome::Done);
}

struct ReadCase {
  const char* name;
  std::string packed;
  std::string plain;
};

class UnpackTextRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(UnpackTextRead, ProducesThePlainText) {
  const ReadCase& c = GetParam();
  const Unpacked out = Unpack(c.packed);
  EXPECT_EQ(out.plain, c.plain);
  EXPECT_EQ(out.result.outcome, ConversionOutcome::Done);
}

// A stream whose DLE falls on the last byte of the first record.
std::string DleEndsARecord() {
  // Header, indent code, letters and CR come to RecordSize - 1 bytes, so the DLE added next is the
  // record's last byte and its count 0x23 opens the following record. The size check runs while
  // the case table is built, outside a test body.
  std::string bytes = Header + "\x10\x20" + std::string(RecordSize - HeaderSize - 4, 'a') + "\r";
  bytes += "\x10";
  EXPECT_EQ(bytes.size(), RecordSize);
  return Blocks(bytes + "\x23" "b\r" + EndMarker);
}

const std::string A300(300, 'a');

// A DLE takes the next byte as its count whatever it is: a NUL there does not end the text, a CR
// does not end the line, and a second DLE starts no code. The count less 0x20 gives the spaces,
// and smaller counts give none. Two codes of 0xFF would make 446 spaces; the line stops at 255 and
// the x after them is lost. A last line without its CR, such as cd, is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackTextRead,
    ::testing::Values(
        ReadCase{"EmptyFile", "", ""},
        ReadCase{"HeaderOnly", Header, ""},
        ReadCase{"EndMarkerOnly", Blocks(Header + EndMarker), ""},
        ReadCase{"ShortFileIsConvertedToo", Header + "\x10\x20" "ab\r" + EndMarker, "ab\r\n"},
        ReadCase{"ShortLastRecordIsConvertedToo",
                 Header + "\x10\x20" + std::string(RecordSize - HeaderSize - 3, 'a') + "\r\x10\x20" "cd\r",
                 std::string(RecordSize - HeaderSize - 3, 'a') + "\r\n" "cd\r\n"},
        ReadCase{"WithoutEndMarkerReadsToTheEnd", Header + "\x10\x20" "ab\r\x10\x20" "cd", "ab\r\n"},
        ReadCase{"BytesAfterTheEndMarkerAreIgnored",
                 Blocks(Header + "\x10\x20" "ab\r" + EndMarker + "\x10\x20" "cd\r") + "\x10\x20" "ef\r", "ab\r\n"},
        ReadCase{"WrongLengthFieldAndHeaderChangeNothing",
                 Blocks("\xFF\x01\x02\x03\xFF\xFF\xFF\xFF\x10\x20" "ab\r" + EndMarker), "ab\r\n"},
        ReadCase{"DleAsLastByteOfARecordTakesTheNextRecordsByte", DleEndsARecord(),
                 std::string(RecordSize - HeaderSize - 4, 'a') + "\r\n   b\r\n"},
        ReadCase{"DleThenNulCrOrDleInsertsNothing",
                 Blocks(Header + "\x10\0a\x10\x0D" "b\x10\x10" "c\r"s + EndMarker), "abc\r\n"},
        ReadCase{"CountByteBelowTheBiasInsertsNothing", Blocks(Header + "\x10\x05" "a\x10\x20\r" + EndMarker),
                 "a\r\n"},
        ReadCase{"CountByte21IsOneSpace", Blocks(Header + "\x10\x21" "a\r" + EndMarker), " a\r\n"},
        ReadCase{"CountByteFFIs223Spaces", Blocks(Header + "\x10\xFF" "a\r" + EndMarker),
                 std::string(223, ' ') + "a\r\n"},
        ReadCase{"IndentCodeInsideALine", Blocks(Header + "\x10\x20" "a\x10\x22" "b\r" + EndMarker), "a  b\r\n"},
        ReadCase{"LongLineKeepsItsFirst255", Blocks(Header + "\x10\x20" + A300 + "\r" + EndMarker),
                 A300.substr(0, 255) + "\r\n"},
        ReadCase{"IndentsStopAt255", Blocks(Header + "\x10\xFF\x10\xFF" "x\r" + EndMarker),
                 std::string(255, ' ') + "\r\n"},
        ReadCase{"LfAndCtrlZAreCharacters", Blocks(Header + "\x10\x20" "a\nb\x1A" "c\r" + EndMarker),
                 "a\nb\x1A" "c\r\n"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(UnpackText, WriteFailureStopsAtTheFailedLine) {
  std::string stream = Header;
  for (int i = 0; i < 10; ++i) stream += "\x10\x20" "line\r";
  // Each plain line has 6 bytes, so byte 20 lies inside the fourth. That line leaves nothing in
  // the output and is not echoed, which keeps both at three lines.
  const Unpacked out = Unpack(Blocks(stream + EndMarker), testing::Never, 3 * 6 + 2);
  EXPECT_EQ(out.result.outcome, ConversionOutcome::WriteFailed);
  EXPECT_EQ(out.plain, "line\r\nline\r\nline\r\n");
  EXPECT_EQ(out.shown.size(), 3u);
}

TEST(UnpackText, ReadFailureKeepsTheLinesReadBeforeIt) {
  std::string stream = Header;
  for (int i = 0; i < 100; ++i) stream += "\x10\x20" "line\r";
  const Unpacked out = Unpack(Blocks(stream + EndMarker), 2 * RecordSize + 5);
  EXPECT_EQ(out.result.outcome, ConversionOutcome::ReadFailed);
  // A packed line has 7 bytes here: code, four letters, CR. The division rounds down and so leaves
  // out the line that the failure cut, while whole lines from the 5 bytes past the second record
  // still count. Unpacked, a line has 6 bytes: the code goes and an LF is added.
  EXPECT_EQ(out.shown.size(), (2 * RecordSize + 5 - HeaderSize) / 7);
  EXPECT_EQ(out.plain.size(), out.shown.size() * 6);
}

}  // namespace
}  // namespace packedtext
