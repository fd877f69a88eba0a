/*
 * Runs the two converters as child processes with their file names and options on the command
 * line, and checks exit code, both output streams and the files written. The tables cross line
 * ends with character sets, list failures with their messages, and list inputs that look wrong but
 * are converted all the same. PackedOf builds the expected packed bytes independently of the
 * converters. Tests write their input through the fixture, call Convert and compare afterwards; a
 * second call in the same test finds the files of the first.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "ConverterFixture.h"

namespace converters_test {
namespace {

// One character set seen from each stage: second goes into the plain file, packed is expected in
// CP437 in the packed file, and back is expected in UTF-8 after unpacking.
struct Charset {
  const char* name;
  std::string second;  // the line that carries the character set
  std::string packed;
  std::string back;
  std::string note;  // what asctozeb says on standard error
};

struct LineEndKind {
  const char* name;
  // The text of the lines a, second and "  b".
  std::string (*text)(const std::string& second);
  bool secondTakesTheRest;  // a CR first: the lone LF after the second line is a character
};

const Charset Charsets[] = {
    {"Ascii", "Gruesse", "Gruesse", "Gruesse", ""},
    {"Cp437", "Gr\x81\xE1" "e", "Gr\x81\xE1" "e", "Grüße", ""},
    {"Utf8", "Grüße ½", "Gr\x81\xE1" "e \xAB", "Grüße ½", ""},
    {"Utf8Unmapped", "Grüße € ☃", "Gr\x81\xE1" "e ? ?", "Grüße ? ?",
     "asctozeb: 2 Zeichen ohne CP437-Form als ? geschrieben, das erste in Zeile 2\n"},
};

// The first line end decides for the whole text. After LF first, the CR of a later CR LF is
// dropped; after CR LF first, a lone LF ends no line, so "  b" stays part of the second line with
// its blanks.
const LineEndKind LineEndKinds[] = {
    {"Lf", [](const std::string& s) { return "a\n" + s + "\n  b\n"; }, false},
    {"CrLf", [](const std::string& s) { return "a\r\n" + s + "\r\n  b\r\n"; }, false},
    {"Cr", [](const std::string& s) { return "a\r" + s + "\r  b\r"; }, false},
    {"MixedLfFirst", [](const std::string& s) { return "a\n" + s + "\r\n  b\n"; }, false},
    {"MixedCrFirst", [](const std::string& s) { return "a\r\n" + s + "\n  b\r\n"; }, true},
};

std::string PackedOf(const std::vector<std::pair<int, std::string>>& lines) {
  std::string stream = std::string(8, '\0');
  for (const auto& [indent, text] : lines) stream += "\x10"s + static_cast<char>(0x20 + indent) + text + "\r";
  stream += "\x10\x20"s + '\0';
  const std::size_t length = stream.size();
  // The length without the padding, high byte first, in two bytes: 20 is stored as 00 14. This
  // suits texts below 65536 bytes.
  stream[6] = static_cast<char>(length >> 8);
  stream[7] = static_cast<char>(length & 0xFF);
  // Rounds up to whole blocks of 512: 20 becomes 512, 512 stays and 513 becomes 1024.
  stream.resize((length + 511) / 512 * 512, '\0');
  return stream;
}

using FormCase = std::tuple<LineEndKind, Charset>;

class ConverterForms : public ConverterTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ConverterForms, AsctozebPacksTheLinesInCp437AndZebtoascWritesThemBackInUtf8) {
  const auto& [ends, charset] = GetParam();
  const std::string plain = ends.text(charset.second);
  WriteFile("in.txt", plain);
  ChildOptions options;
  options.args = {"in.txt", "mid.zeb"};
  const Finished packing = Convert(Asctozeb, "", options);
  EXPECT_EQ(packing.out, "");
  EXPECT_EQ(packing.err, charset.note);
  EXPECT_EQ(packing.exitCode, 0);
  // With a CR first there are two lines, the second holding the LF and the two blanks as
  // characters; otherwise there are three, and the blanks of "  b" become the indent 2.
  const std::string packed = ends.secondTakesTheRest
                                 ? PackedOf({{0, "a"}, {0, charset.packed + "\n  b"}})
                                 : PackedOf({{0, "a"}, {0, charset.packed}, {2, "b"}});
  EXPECT_EQ(ReadFile("mid.zeb"), packed);

  options.args = {"--utf8", "mid.zeb", "out.txt"};
  const Finished unpacking = Convert(Zebtoasc, "", options);
  EXPECT_EQ(unpacking.err, "");
  EXPECT_EQ(unpacking.exitCode, 0);
  // Either way the lines come back as they were, now with LF line ends.
  const std::string back = "a\n" + charset.back + "\n  b\n";
  // Where the LF was packed as a character it comes out as that same byte, so one expected text
  // serves both cases.
  EXPECT_EQ(ReadFile("out.txt"), back);
  // A Linux text that CP437 can hold comes back as it was.
  if (std::string(ends.name) == "Lf" && charset.note.empty() && std::string(charset.name) != "Cp437") {
    EXPECT_EQ(ReadFile("out.txt"), plain);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ConverterForms,
                         ::testing::Combine(::testing::ValuesIn(LineEndKinds), ::testing::ValuesIn(Charsets)),
                         [](const auto& tested) {
                           // Joins both names, for example "LfAscii"; test names may hold only
                           // letters, digits and underscores.
                           return std::string(std::get<0>(tested.param).name) + std::get<1>(tested.param).name;
                         });

TEST_F(ConverterTest, OptionsForceTheFormOfThePlainText) {
  WriteFile("in.txt", "Gr\xC3\xBC\n\xC3\xBC\r");
  ChildOptions options;
  options.args = {"--cp437", "--cr", "in.txt", "out.zeb"};
  ASSERT_EQ(Convert(Asctozeb, "", options).exitCode, 0);
  // Forced to CP437 and CR, the bytes C3 BC stay two characters and the LF does not end the line,
  // so everything is one line.
  EXPECT_EQ(ReadFile("out.zeb"), PackedOf({{0, "Gr\xC3\xBC\n\xC3\xBC"}}));
  options.args = {"--utf8", "--lf", "in.txt", "out.zeb"};
  ASSERT_EQ(Convert(Asctozeb, "", options).exitCode, 0);
  // Forced to UTF-8 and LF, each C3 BC becomes the single byte 81. The last CR has no LF after it
  // and stays as a character, and the line counts although nothing ends it.
  EXPECT_EQ(ReadFile("out.zeb"), PackedOf({{0, "Gr\x81"}, {0, "\x81\r"}}));
}

TEST_F(ConverterTest, StandardStreamsAreNamedByADash) {
  ChildOptions options;
  options.args = {"-", "-"};
  const Finished packing = Convert(Asctozeb, "AB\n   C\n", options);
  EXPECT_EQ(packing.exitCode, 0);
  EXPECT_EQ(packing.out, ExamplePacked());
  EXPECT_EQ(packing.err, "");
  const Finished unpacking = Convert(Zebtoasc, ExamplePacked(), options);
  EXPECT_EQ(unpacking.exitCode, 0);
  EXPECT_EQ(unpacking.out, ExamplePlain);
}

TEST_F(ConverterTest, VerboseShowsTheLinesOnStandardError) {
  WriteFile("in.txt", "AB\n   C\n");
  ChildOptions options;
  options.args = {"-v", "in.txt", "-"};
  const Finished run = Convert(Asctozeb, "", options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, ExamplePacked());
  // The lines go to standard error, as standard output carries the packed bytes here.
  EXPECT_EQ(run.err, "AB\n   C\n");
}

TEST_F(ConverterTest, PackedTextOfAnySizeGoesToAPipe) {
  std::string plain;
  while (plain.size() < 5u * 1024 * 1024) plain += "  Eine Zeile, die sich oft wiederholt " + std::to_string(plain.size()) + "\n";
  WriteFile("in.txt", plain);
  ChildOptions toFile;
  toFile.args = {"in.txt", "file.zeb"};
  ASSERT_EQ(Convert(Asctozeb, "", toFile).exitCode, 0);
  ChildOptions toPipe;
  toPipe.args = {"-", "-"};
  const Finished run = Convert(Asctozeb, plain, toPipe);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  // In each line the two leading blanks and the LF turn into the two bytes of the line start and a
  // CR, so the packed text is as long as the plain one plus header, end and padding.
  ASSERT_GT(run.out.size(), 5u * 1024 * 1024);
  // EXPECT_EQ would print both texts of more than 5 MB on a difference.
  EXPECT_TRUE(run.out == ReadFile("file.zeb")) << "the packed text differs from the one written to a file";
}

struct FailureCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  int exitCode;
  std::string errStart;  // what standard error begins with
  std::string errHolds;  // and what it holds further on
};

class ConverterArgumentFailure : public ConverterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConverterArgumentFailure, EndsWithItsCodeAndAReason) {
  const FailureCase& c = GetParam();
  WriteFile("in", ExamplePlain);
  // A directory without write permission, in which no output file can be created.
  mkdir(Path("locked").c_str(), 0555);
  // Only the case that expects EACCES is skipped: permissions do not hold root back, so the file
  // would be created.
  if (c.errHolds == strerror(EACCES) && geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  ChildOptions options;
  options.args = c.args;
  const Finished run = Convert(c.program, "", options);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with(c.errStart)) << run.err;
  EXPECT_NE(run.err.find(c.errHolds), std::string::npos) << run.err;
  // Matters most where the output names the input: the refusal must come before the file is
  // truncated.
  EXPECT_EQ(ReadFile("in"), ExamplePlain);
  EXPECT_FALSE(Exists("locked/out"));
}

// Files that cannot be read or written end with 1, a wrong command line with 2 and the usage text.
// /dev/full opens normally but fails each write with ENOSPC, which reaches the error path of
// writing rather than that of creating.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterArgumentFailure,
    ::testing::Values(
        FailureCase{"MissingInput", Asctozeb, {"missing", "out"}, 1, "asctozeb: missing: Datei nicht vorhanden",
                    strerror(ENOENT)},
        FailureCase{"OutputInALockedDirectory", Zebtoasc, {"in", "locked/out"}, 1,
                    "zebtoasc: locked/out: Datei kann nicht erzeugt werden", strerror(EACCES)},
        FailureCase{"OutputIsTheInput", Asctozeb, {"in", "./in"}, 1, "asctozeb: ./in: Datei kann nicht erzeugt werden",
                    "ist die Eingabedatei"},
        FailureCase{"FullDisk", Asctozeb, {"in", "/dev/full"}, 1, "asctozeb: /dev/full: Fehler beim Schreiben",
                    strerror(ENOSPC)},
        FailureCase{"OneName", Zebtoasc, {"in"}, 2, "Aufruf: zebtoasc", "--help"},
        FailureCase{"ThreeNames", Asctozeb, {"in", "out", "more"}, 2, "Aufruf: asctozeb", "--help"},
        FailureCase{"OptionsOnly", Asctozeb, {"-v"}, 2, "Aufruf: asctozeb", "--help"},
        FailureCase{"UnknownOption", Asctozeb, {"--fast", "in", "out"}, 2, "asctozeb: unbekannte Option --fast",
                    "Aufruf: asctozeb"},
        FailureCase{"OptionOfTheOtherConverter", Zebtoasc, {"--lf", "in", "out"}, 2, "zebtoasc: unbekannte Option --lf",
                    "Aufruf: zebtoasc"}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ConverterTest, HelpAndVersionGoToStandardOutput) {
  for (const char* program : {Zebtoasc, Asctozeb}) {
    ChildOptions options;
    options.args = {"--help"};
    Finished run = Convert(program, "", options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.starts_with("Aufruf: ")) << run.out;
    EXPECT_EQ(run.err, "");
    options.args = {"--version"};
    run = Convert(program, "", options);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("(zebterm)"), std::string::npos) << run.out;
  }
}

// An input with the remark expected about it; an empty note means that standard error must stay
// empty.
struct SuspectCase {
  const char* name;
  const char* program;
  std::string input;
  std::string note;  // after the input's name
};

class ConverterSuspectInput : public ConverterTest, public ::testing::WithParamInterface<SuspectCase> {};

TEST_P(ConverterSuspectInput, ConvertsAndThenSaysSoInBothForms) {
  const SuspectCase& c = GetParam();
  WriteFile("in", c.input);
  // This compares addresses, not text, so each case has to take its program from the constants
  // Zebtoasc and Asctozeb.
  const std::string program = c.program == Zebtoasc ? "zebtoasc: " : "asctozeb: ";
  ChildOptions options;
  options.args = {"in", "out"};
  Finished run = Convert(c.program, "", options);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, c.note.empty() ? "" : program + "in " + c.note + "\n");
  // The same conversion with the names given as answers; the remark must be the same and still go
  // to standard error.
  run = Convert(c.program, "in\nout\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, c.note.empty() ? "" : program + "in " + c.note + "\n");
}

std::string WithoutEndMarker() {
  std::string packed = ExamplePacked();
  // The example is 20 bytes long before the padding, so index 19 is the NUL that ends the text.
  packed[19] = 'x';
  return packed;
}

// The ELF literal is split because E would continue the hex escape, and it needs the s suffix:
// without it the string would end at the first NUL, and the NUL bytes are what the case is about.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterSuspectInput,
    ::testing::Values(
        SuspectCase{"PackedText", Zebtoasc, ExamplePacked(), ""},
        SuspectCase{"EmptyFile", Zebtoasc, "", ""},
        SuspectCase{"PlainTextToZebtoasc", Zebtoasc, ExamplePlain, "ist wohl keine ZEB-Lx-Datei (Dateikopf falsch)"},
        SuspectCase{"NoEndMarkerInTheFirstBlock", Zebtoasc, WithoutEndMarker(),
                    "ist wohl keine ZEB-Lx-Datei (keine Endemarke im ersten Block)"},
        SuspectCase{"PlainText", Asctozeb, ExamplePlain, ""},
        SuspectCase{"BinaryToAsctozeb", Asctozeb, "\x7F" "ELF\x02\x01\x01\0\0\0"s,
                    "ist wohl keine Textdatei (NUL-Bytes im ersten Block)"}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace converters_test
