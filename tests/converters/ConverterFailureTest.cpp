/*
 * Drives both converters into failing writes and reads and checks the last message, the exit code
 * and, under a size limit, the bytes left on disk. PackedOf has asctozeb make the input that
 * zebtoasc then unpacks, and leaves source.txt and source.zeb behind for later steps of the same
 * test. Two further tests close standard output or make it the target, and there the conversion
 * must still succeed.
 */
#include <unistd.h>

#include "ConverterFixture.h"

namespace converters_test {
namespace {

std::string NumberedText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "    Zeile " + std::to_string(i) + " mit etwas Text\r\n";
  return text;
}

class ConverterFailure : public ConverterTest {
 protected:
  // The packed form of a text, made by the converter under test itself.
  std::string PackedOf(const std::string& plain) {
    WriteFile("source.txt", plain);
    EXPECT_EQ(Convert(Asctozeb, "source.txt\nsource.zeb\n").exitCode, 0);
    return ReadFile("source.zeb");
  }
};

TEST_F(ConverterFailure, FullDiskIsReportedWithExitCodeOne) {
  WriteFile("in.zeb", ExamplePacked());
  WriteFile("in.txt", ExamplePlain);
  // /dev/full opens like a normal file but refuses writes as a full disk would. The first pair
  // spells out its type so that the second can be a bare brace list.
  for (const auto& [program, answers] : {std::pair{Zebtoasc, "in.zeb\n/dev/full\n"}, {Asctozeb, "in.txt\n/dev/full\n"}}) {
    const Finished run = Convert(program, answers);
    EXPECT_TRUE(run.out.ends_with("Fehler beim Schreiben\n")) << run.out;
    EXPECT_EQ(run.exitCode, 1);
  }
}

TEST_F(ConverterFailure, FileSizeLimitKeepsWhatWasWrittenAndReports) {
  const std::string plain = NumberedText(5000);
  WriteFile("in.zeb", PackedOf(plain));
  ChildOptions limited;
  // 5000 lines make about 150 KB, and packing saves only a few bytes a line, so both directions
  // run into this limit.
  limited.fileSizeLimit = 8192;

  Finished run = Convert(Zebtoasc, "in.zeb\nout.txt\n", limited);
  EXPECT_TRUE(run.out.ends_with("Fehler beim Schreiben\n"));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(ReadFile("out.txt"), plain.substr(0, 8192));

  run = Convert(Asctozeb, "source.txt\nout.zeb\n", limited);
  EXPECT_TRUE(run.out.ends_with("Fehler beim Schreiben\n"));
  EXPECT_EQ(run.exitCode, 1);
  // The first 8 bytes are the header with the length field, so only the text behind it is
  // compared.
  EXPECT_EQ(ReadFile("out.zeb").substr(8), ReadFile("source.zeb").substr(8, 8192 - 8));
}

TEST_F(ConverterFailure, ReadErrorIsReportedWithExitCodeOne) {
  // Reading a process's own memory at offset 0 fails with an I/O error.
  if (access("/proc/self/mem", R_OK) != 0) GTEST_SKIP() << "no /proc";
  for (const char* program : {Zebtoasc, Asctozeb}) {
    const Finished run = Convert(program, "/proc/self/mem\nout\n");
    EXPECT_TRUE(run.out.ends_with("Fehler beim Lesen\n")) << run.out;
    EXPECT_EQ(run.exitCode, 1);
  }
}

TEST_F(ConverterFailure, ClosedEchoStillWritesTheFileWhole) {
  const std::string plain = NumberedText(20000);
  WriteFile("in.txt", plain);
  ChildOptions closed;
  closed.closeStdout = true;
  EXPECT_EQ(Convert(Asctozeb, "in.txt\nout.zeb\n", closed).exitCode, 0);
  EXPECT_EQ(Convert(Zebtoasc, "out.zeb\nout.txt\n", closed).exitCode, 0);
  EXPECT_EQ(ReadFile("out.txt"), plain);
}

TEST_F(ConverterFailure, LongPackedTextToAPipeGetsItsLengthField) {
  const std::string plain = NumberedText(100);
  const std::string packed = PackedOf(plain);

  // The name of the pipe that standard output is: the prompts stay there, the echo is left out.
  const Finished piped = Convert(Asctozeb, "source.txt\n/dev/stdout\n");
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.exitCode, 0);
  // A pipe cannot be rewound to fill in the length later, yet the bytes must equal those of the
  // regular file, header included.
  EXPECT_EQ(piped.out, "\n\n" + AsciiPrompt + ZebTargetPrompt + packed);
}

}  // namespace
}  // namespace converters_test
