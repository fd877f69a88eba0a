/*
 * Checks PackText against exact bytes held in memory. Packed form is a header of four zero bytes
 * and a length, then an indent code, the characters and CR for each line, then an end marker and
 * zero fill up to whole blocks. The helper Pack runs one conversion and returns the bytes, the
 * echoed lines and the outcome together. Tables of cases cover the stream, the choice of line end
 * and character set, and the total length; single tests cover chunk boundaries, output that cannot
 * be rewritten, and failing reads and writes.
 */
#include "packedtext/PackText.h"

#include <gtest/gtest.h>

#include <string>

#include "MemoryStreams.h"

namespace packedtext {
namespace {

using namespace std::string_literals;
using testing::LengthField;
using testing::MemoryPackedFile;
using testing::MemorySource;
using testing::RecordingEcho;

// What one conversion left behind, copied out of the streams so that a test can look at it after
// they are gone.
struct Packed {
  std::string bytes;
  std::vector<std::string> shown;
  ConversionResult result;
};

// Gives no form, so the text itself decides how it is read. The file comes by value: a caller can
// pass one that cannot be rewritten or that fails after some blocks, and its bytes are taken only
// once PackText has returned.
Packed Pack(const std::string& plain, MemoryPackedFile file = MemoryPackedFile()) {
  MemorySource source(plain);
  RecordingEcho echo;
  Packed out;
  out.result = PackText(source, file, echo);
  out.bytes = file.Bytes();
  out.shown = echo.lines;
  return out;
}

// The text stream of a packed file: what follows the header, up to the length field.
std::string Stream(const Packed& packed) {
  const std::uint32_t length = LengthField(packed.bytes);
  // Has to come before the subtraction: the length is unsigned, so a field of 0, as an unfinished
  // file has, would wrap round to a huge count. The text returned instead matches no expected
  // stream.
  if (length < HeaderSize || length > packed.bytes.size()) return "<bad length field>";
  return packed.bytes.substr(HeaderSize, length - HeaderSize);
}

// Adds the end marker: DLE, the count byte for no spaces, NUL. The NUL goes on as a char, because
// a plain literal would be cut off at it.
std::string Marked(const std::string& lines) { return lines + "\x10\x20"s + '\0'; }

TEST(PackText, WorkedExampleByteForByte) {
  const Packed packed = Pack("AB\r\n   C\r\n");
  ASSERT_EQ(packed.bytes.size(), BlockSize);
  // The total by hand: 8 for the header, 5 for AB with its code and CR, 4 for C, 3 for the end
  // marker, together 20 or 0x14, stored with the highest byte first. Three spaces of indent give
  // 0x20 + 3 = 0x23. The literal is split before AB and C because a hex escape would take these
  // letters as further digits.
  EXPECT_EQ(packed.bytes.substr(0, 20),
            "\0\0\0\0\0\0\0\x14\x10\x20" "AB\r\x10\x23" "C\r\x10\x20\0"s);
  EXPECT_EQ(packed.bytes.substr(20), std::string(BlockSize - 20, '\0'));
  EXPECT_EQ(packed.shown, (std::vector<std::string>{"AB", "   C"}));
  EXPECT_EQ(packed.result.outcome, ConversionOutcome::Done);
}

struct StreamCase {
  // Becomes part of the test's name, where googletest takes only letters, digits and underscores.
  const char* name;
  std::string plain;
  std::string stream;  // without the end marker
  std::vector<std::string> shown;
};

class PackTextStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PackTextStream, WritesTheLinesAsIndentCodeCharactersAndCr) {
  const StreamCase& c = GetParam();
  const Packed packed = Pack(c.plain);
  EXPECT_EQ(Stream(packed), Marked(c.stream));
  EXPECT_EQ(packed.shown, c.shown);
  EXPECT_EQ(packed.bytes.size() % BlockSize, 0u);
  EXPECT_EQ(packed.bytes.substr(0, 4), std::string(4, '\0'));
}

const std::string Long300(300, 'x');
// More than the 223 spaces (0xFF - 0x20) that one count byte can express.
const std::string Spaces230(230, ' ');

// The first line end met decides for the whole text: after a lone LF, lines end at LF; after a CR,
// a later lone LF is a character. Ctrl-Z ends the text even in the part of a long line that is
// being dropped. Of 230 spaces, 223 go into the code 0xFF and the other 7 follow as characters.
// The case with a NUL inside needs the s suffix to keep what comes after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackTextStream,
    ::testing::Values(
        StreamCase{"EmptyText", "", "", {}},
        StreamCase{"CtrlZFirst", "\x1A" "AB\r\n", "", {}},
        StreamCase{"OneLineWithoutLineEnd", "abc", "\x10\x20" "abc\r", {"abc"}},
        StreamCase{"CrLfAtTheEndAddsNoLine", "abc\r\n", "\x10\x20" "abc\r", {"abc"}},
        StreamCase{"CrLfCrLfAtTheEndIsOneEmptyLine", "abc\r\n\r\n", "\x10\x20" "abc\r\x10\x20\r", {"abc", ""}},
        StreamCase{"LoneCrEndsALine", "a\rb", "\x10\x20" "a\r\x10\x20" "b\r", {"a", "b"}},
        StreamCase{"LoneLfFirstEndsEveryLineAtLf", "a\nb\n", "\x10\x20" "a\r\x10\x20" "b\r", {"a", "b"}},
        StreamCase{"LoneLfIsACharacterAfterACrFirst", "a\rb\nc\r\n", "\x10\x20" "a\r\x10\x20" "b\nc\r", {"a", "b\nc"}},
        StreamCase{"CtrlZInsideALineEndsTheText", "ab\x1A" "cd\r\nef\r\n", "\x10\x20" "ab\r", {"ab"}},
        StreamCase{"SpacesOnly", "     \r\n", "\x10\x25\r", {"     "}},
        StreamCase{"TabFirstIsNoIndent", "\t x\r\n", "\x10\x20\t x\r", {"\t x"}},
        StreamCase{"TrailingSpacesAreCharacters", "  a  \r\n", "\x10\x22" "a  \r", {"  a  "}},
        StreamCase{"NulAndDleInsideALine", "a\0b\x10" "c\r\n"s, "\x10\x20" "a\0b\x10" "c\r"s, {"a\0b\x10" "c"s}},
        StreamCase{"LongLineKeepsItsFirst255", Long300 + "\r\nnext\r\n",
                   "\x10\x20" + Long300.substr(0, 255) + "\r\x10\x20" "next\r", {Long300.substr(0, 255), "next"}},
        StreamCase{"CtrlZInTheSkippedRestEndsTheText", Long300 + "\x1A" "next\r\n",
                   "\x10\x20" + Long300.substr(0, 255) + "\r", {Long300.substr(0, 255)}},
        StreamCase{"IndentOf223FitsTheCountByte", std::string(223, ' ') + "z", "\x10\xFFz\r",
                   {std::string(223, ' ') + "z"}},
        StreamCase{"IndentBeyond223GoesOnAsCharacters", Spaces230 + "z", "\x10\xFF" + std::string(7, ' ') + "z\r",
                   {Spaces230 + "z"}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(PackText, LfAfterCrInTheNextChunkStillBelongsToTheLineEnd) {
  std::string plain;
  // 127 * 4 = 508 bytes, which the next line with its CR fills up to exactly 512.
  for (int i = 0; i < 127; ++i) plain += "ab\r\n";
  plain += "abc\r";  // the CR is byte 511, its LF the first byte of the next 512
  plain += "\nz";
  const Packed packed = Pack(plain);
  // 127 lines, then abc and z. An LF taken by itself at the start of the second chunk would add an
  // empty line or end up in front of z.
  ASSERT_EQ(packed.shown.size(), 129u);
  EXPECT_EQ(packed.shown[127], "abc");
  EXPECT_EQ(packed.shown[128], "z");
}

struct FormCase {
  const char* name;
  std::string plain;
  PlainForm form;
  std::vector<std::string> shown;  // the lines as packed, in CP437
  // A text of plain ASCII leaves the character set at FirstDecides. Lines with unmapped characters
  // are counted from 1, so 0 means there was none.
  PlainReport report;
};

class PackTextForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(PackTextForm, ReadsTheLinesAsTheFormSaysAndReportsWhatItDecided) {
  const FormCase& c = GetParam();
  // Pieces of one byte put a cut inside every CR LF and every UTF-8 sequence, and pieces of up to
  // 3 still split a four-byte one. The result must not depend on where the cuts fall.
  for (const std::size_t largest : {std::size_t{1}, std::size_t{3}, std::size_t{5000}}) {
    testing::LendingSource source(c.plain, 7, largest);
    MemoryPackedFile file;
    RecordingEcho echo;
    PlainReport report;
    EXPECT_EQ(PackText(source, file, echo, c.form, &report).outcome, ConversionOutcome::Done);
    EXPECT_EQ(echo.lines, c.shown) << "pieces of up to " << largest;
    EXPECT_EQ(report.ends, c.report.ends);
    EXPECT_EQ(report.charset, c.report.charset);
    EXPECT_EQ(report.unmapped, c.report.unmapped);
    EXPECT_EQ(report.firstUnmappedLine, c.report.firstUnmappedLine);
  }
}

const PlainForm Decides{};
// 300 characters in 600 bytes, so the case shows that the limit counts characters, not bytes; 255
// is what the cut leaves.
const std::string Umlauts255 = [] {
  std::string line;
  for (int i = 0; i < 300; ++i) line += "\xC3\xBC";  // ü
  return line;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, PackTextForm,
    ::testing::Values(
        FormCase{"CrLfInsideAnLfText", "a\nb\r\nc\rd\n", Decides, {"a", "b", "c\rd"},
                 {LineEnds::Lf, Charset::FirstDecides, 0, 0}},
        FormCase{"LfTextEndingWithoutLineEnd", "a\nb", Decides, {"a", "b"}, {LineEnds::Lf, Charset::FirstDecides, 0, 0}},
        FormCase{"EmptyLinesOfAnLfText", "\n\na\n", Decides, {"", "", "a"}, {LineEnds::Lf, Charset::FirstDecides, 0, 0}},
        FormCase{"ForcedCrTakesLfAsACharacter", "a\nb\rc", {LineEnds::Cr, Charset::FirstDecides}, {"a\nb", "c"},
                 {LineEnds::Cr, Charset::FirstDecides, 0, 0}},
        FormCase{"ForcedLfTakesCrAsACharacter", "a\rb\nc", {LineEnds::Lf, Charset::FirstDecides}, {"a\rb", "c"},
                 {LineEnds::Lf, Charset::FirstDecides, 0, 0}},
        FormCase{"LongLfLineKeepsItsFirst255", "y\n" + std::string(300, 'x') + "\r\nz", Decides,
                 {"y", std::string(255, 'x'), "z"}, {LineEnds::Lf, Charset::FirstDecides, 0, 0}},
        FormCase{"Utf8LineKeeps255Characters", Umlauts255 + "\nz\n", Decides, {std::string(255, '\x81'), "z"},
                 {LineEnds::Lf, Charset::Utf8, 0, 0}},
        FormCase{"Utf8DecidedLateConvertsFromThere", "abc\nd\xE2\x94\x80\xF0\x9F\x98\x80\n\xC3\x9F\n", Decides,
                 {"abc", "d\xC4?", "\xE1"}, {LineEnds::Lf, Charset::Utf8, 1, 2}},
        FormCase{"MalformedByteInUtf8IsUnmapped", "\xC3\xA4\n\xFF\xC3\n", Decides, {"\x84", "??"},
                 {LineEnds::Lf, Charset::Utf8, 2, 2}},
        FormCase{"Cp437ByteFirstKeepsEveryByte", "\x81\xC3\xA4\r\n", Decides, {"\x81\xC3\xA4"},
                 {LineEnds::Cr, Charset::Cp437, 0, 0}},
        FormCase{"OverlongSequenceIsNoUtf8", "\xC0\x80\r\n", Decides, {"\xC0\x80"}, {LineEnds::Cr, Charset::Cp437, 0, 0}},
        FormCase{"ForcedCp437KeepsUtf8Bytes", "\xC3\xBC\n", {LineEnds::FirstDecides, Charset::Cp437}, {"\xC3\xBC"},
                 {LineEnds::Lf, Charset::Cp437, 0, 0}},
        FormCase{"ForcedUtf8TakesCp437BytesAsUnmapped", "\x81x\n", {LineEnds::FirstDecides, Charset::Utf8}, {"?x"},
                 {LineEnds::Lf, Charset::Utf8, 1, 1}},
        FormCase{"ControlGlyphsAreNoTextCharacters", "\xE2\x98\xBA\t\n", Decides, {"?\t"},
                 {LineEnds::Lf, Charset::Utf8, 1, 1}}),
    [](const auto& tested) { return std::string(tested.param.name); });

// The total is 8 + (2 + 250 + 1) + (2 + secondLine + 1) + 3 = 267 + secondLine, so the three cases
// end one byte before a block's end, exactly on it and one byte after it.
struct TotalCase {
  std::size_t secondLine;  // the first line has 250 characters
  std::uint32_t total;
  std::size_t fileSize;
};

class PackTextTotal : public ::testing::TestWithParam<TotalCase> {};

TEST_P(PackTextTotal, FileIsTheTotalRoundedUpToBlocks) {
  const TotalCase& c = GetParam();
  const Packed packed = Pack(std::string(250, 'a') + "\r\n" + std::string(c.secondLine, 'b'));
  EXPECT_EQ(LengthField(packed.bytes), c.total);
  ASSERT_EQ(packed.bytes.size(), c.fileSize);
  // The marker is the last thing the total counts. At 513 it lies across the boundary, with only
  // its NUL in the second block.
  EXPECT_EQ(packed.bytes.substr(c.total - 3, 3), "\x10\x20\0"s);
}

INSTANTIATE_TEST_SUITE_P(Cases, PackTextTotal,
                         ::testing::Values(TotalCase{244, 511, 512}, TotalCase{245, 512, 512},
                                           TotalCase{246, 513, 1024}));

// A line is 202 bytes plain and 203 packed (code, 200 letters, CR). The letter changes from line
// to line, so a line found in the output can be told by its content.
std::string ManyLines(int count) {
  std::string plain;
  for (int i = 0; i < count; ++i) plain += std::string(200, static_cast<char>('a' + i % 26)) + "\r\n";
  return plain;
}

TEST(PackText, LongTextGetsItsLengthFieldByRewritingTheFirstBlock) {
  const Packed packed = Pack(ManyLines(20));  // 20 * 203 + 11 bytes
  EXPECT_EQ(packed.result.outcome, ConversionOutcome::Done);
  EXPECT_EQ(LengthField(packed.bytes), 20u * 203 + 11);
  // 4071 bytes need 8 blocks of 512, which hold 4096.
  EXPECT_EQ(packed.bytes.size(), 8 * BlockSize);
}

// With false the file cannot go back to its first block. 4 * 203 + 11 = 823 bytes stay within two
// blocks and still get their length. The longer text is written in full down to its end marker at
// 8 + 20 * 203 = 4068, but its length stays 0, which the outcome reports.
TEST(PackText, PipeTakesTwoBlocksWholeButCannotTakeTheLengthOfMore) {
  const Packed fits = Pack(ManyLines(4), MemoryPackedFile(false));  // 823 bytes
  EXPECT_EQ(fits.result.outcome, ConversionOutcome::Done);
  EXPECT_EQ(LengthField(fits.bytes), 823u);

  const Packed longer = Pack(ManyLines(20), MemoryPackedFile(false));
  EXPECT_EQ(longer.result.outcome, ConversionOutcome::LengthNotFilled);
  EXPECT_EQ(longer.bytes.size(), 8 * BlockSize);
  EXPECT_EQ(LengthField(longer.bytes), 0u);
  EXPECT_EQ(longer.bytes.substr(20u * 203 + 8, 3), "\x10\x20\0"s);
}

TEST(PackText, WriteFailureStopsTheConversion) {
  const Packed packed = Pack(ManyLines(20), MemoryPackedFile(true, 3));
  EXPECT_EQ(packed.result.outcome, ConversionOutcome::WriteFailed);
  EXPECT_EQ(packed.bytes.size(), 3 * BlockSize);
  // Three blocks are 1536 bytes, room for about seven lines of 203. How many were echoed before
  // the failure is left open; it just cannot be all 20.
  EXPECT_LT(packed.shown.size(), 20u);
}

TEST(PackText, ReadFailureKeepsTheLinesBeforeItAndNoLengthField) {
  const std::string plain = ManyLines(20);
  // Reading fails after 1110 bytes: five whole lines of 202 and 100 characters of the sixth, which
  // is therefore not echoed.
  MemorySource source(plain, 5 * 202 + 100);
  MemoryPackedFile file;
  RecordingEcho echo;
  const ConversionResult result = PackText(source, file, echo);
  EXPECT_EQ(result.outcome, ConversionOutcome::ReadFailed);
  EXPECT_EQ(echo.lines.size(), 5u);
  EXPECT_EQ(LengthField(file.Bytes()), 0u);
  // An ASSERT, since the substr below throws if the file is shorter than its start. The fifth
  // line, made of e, begins at 8 + 4 * 203 = 820.
  ASSERT_GE(file.Bytes().size(), 8u + 5 * 203);
  EXPECT_EQ(file.Bytes().substr(8 + 4 * 203, 203), "\x10\x20" + std::string(200, 'e') + "\r");
}

}  // namespace
}  // namespace packedtext
