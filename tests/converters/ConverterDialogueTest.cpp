/*
 * Runs the converters without arguments, so that they ask for both file names and read the answers
 * from standard input. Convert supplies all answers at once, and the tests compare the whole of
 * standard output: two line ends, the prompts, then the converted lines or a message. Refusals end
 * with exit code 0 here, so the message is what tells them from success. Tests that depend on
 * input staying open or on a signal drive a ChildProcess directly.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "ConverterFixture.h"

namespace converters_test {
namespace {

TEST_F(ConverterTest, ZebtoascAsksConvertsAndShowsEachLine) {
  WriteFile("in.zeb", ExamplePacked());
  const Finished run = Convert(Zebtoasc, "in.zeb\nout.txt\n");
  EXPECT_EQ(run.out, "\n\n" + ZebPrompt + AsciiTargetPrompt + "AB\n   C\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile("out.txt"), ExamplePlain);
}

TEST_F(ConverterTest, AsctozebAsksConvertsAndShowsEachLine) {
  WriteFile("in.txt", ExamplePlain);
  WriteFile("out.zeb", std::string(5000, 'x'));  // an existing file is replaced
  const Finished run = Convert(Asctozeb, "in.txt\nout.zeb\n");
  EXPECT_EQ(run.out, "\n\n" + AsciiPrompt + ZebTargetPrompt + "AB\n   C\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile("out.zeb"), ExamplePacked());
}

// The CR before the LF has to be cut off, or the names looked up would end in a CR.
TEST_F(ConverterTest, DosLineEndOfAnAnswerIsNotPartOfTheName) {
  WriteFile("in.txt", ExamplePlain);
  EXPECT_EQ(Convert(Asctozeb, "in.txt\r\nout.zeb\r\n").exitCode, 0);
  EXPECT_EQ(ReadFile("out.zeb"), ExamplePacked());
}

// The answers, one per line, and the complete standard output expected for them. A refused input
// must end the dialogue before the second prompt.
struct RefusalCase {
  const char* name;
  const char* program;
  std::string answers;
  std::string expectedOut;
};

class ConverterRefusal : public ConverterTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ConverterRefusal, ReportsAndEndsWithZeroLeavingTheInputAlone) {
  WriteFile("in", ExamplePlain);
  mkdir(Path("sub").c_str(), 0755);
  // Two more names for the same file, so that a check comparing only the spelling of names would
  // miss them.
  ASSERT_EQ(link(Path("in").c_str(), Path("hard").c_str()), 0);
  ASSERT_EQ(symlink("in", Path("soft").c_str()), 0);
  const Finished run = Convert(GetParam().program, GetParam().answers);
  EXPECT_EQ(run.out, GetParam().expectedOut);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile("in"), ExamplePlain);
  EXPECT_FALSE(Exists("nodir"));
}

const std::string ZebDialogue = "\n\n" + ZebPrompt;
const std::string AsciiDialogue = "\n\n" + AsciiPrompt;

// The output is refused whenever it is the input file itself, whether named alike, through
// ./sub/../in, by a hard link or with the input given as a symbolic link. The path through sub
// works because the test creates that directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConverterRefusal,
    ::testing::Values(
        RefusalCase{"ZebtoascMissingInput", Zebtoasc, "missing\n", ZebDialogue + NotFound},
        RefusalCase{"AsctozebMissingInput", Asctozeb, "missing\n", AsciiDialogue + NotFound},
        RefusalCase{"DirectoryAsInput", Zebtoasc, "sub\n", ZebDialogue + NotFound},
        RefusalCase{"OutputInMissingDirectory", Zebtoasc, "in\nnodir/out\n",
                    ZebDialogue + AsciiTargetPrompt + CannotCreate},
        RefusalCase{"DirectoryAsOutput", Asctozeb, "in\nsub\n", AsciiDialogue + ZebTargetPrompt + CannotCreate},
        RefusalCase{"OutputIsTheInput", Asctozeb, "in\nin\n", AsciiDialogue + ZebTargetPrompt + CannotCreate},
        RefusalCase{"OutputIsTheInputSpelledOtherwise", Zebtoasc, "in\n./sub/../in\n",
                    ZebDialogue + AsciiTargetPrompt + CannotCreate},
        RefusalCase{"OutputIsAHardLinkOfTheInput", Asctozeb, "in\nhard\n",
                    AsciiDialogue + ZebTargetPrompt + CannotCreate},
        RefusalCase{"OutputIsASymbolicLinkToTheInput", Zebtoasc, "soft\nin\n",
                    ZebDialogue + AsciiTargetPrompt + CannotCreate}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ConverterTest, MessageWaitsForEnter) {
  ChildOptions options;
  options.directory = dir_.string();
  // Driven by hand because Convert ends the input at once, and a wait for Enter also ends at the
  // end of the input.
  ChildProcess child(Zebtoasc, options);
  child.Type("missing\n");
  ASSERT_TRUE(child.WaitForOutput(NotFound));
  // No Enter has been sent yet and the input is still open, so the program must still be waiting.
  EXPECT_TRUE(child.StillRunningAfter(std::chrono::milliseconds(300)));
  child.Type("\n");
  EXPECT_EQ(child.Finish().exitCode, 0);
}

TEST_F(ConverterTest, LongNamesAreUsedWhole) {
  const std::string in(200, 'i');
  const std::string out(200, 'o');
  WriteFile(in, ExamplePlain);
  ASSERT_EQ(Convert(Asctozeb, in + "\n" + out + "\n").exitCode, 0);
  EXPECT_EQ(ReadFile(out), ExamplePacked());
  // No file may appear under a name cut to 79 characters.
  EXPECT_FALSE(Exists(out.substr(0, 79)));
}

TEST_F(ConverterTest, ReadOnlyPackedFileConverts) {
  WriteFile("in.zeb", ExamplePacked());
  chmod(Path("in.zeb").c_str(), 0444);
  EXPECT_EQ(Convert(Zebtoasc, "in.zeb\nout.txt\n").exitCode, 0);
  EXPECT_EQ(ReadFile("out.txt"), ExamplePlain);
}

TEST_F(ConverterTest, EmptyInputNameReadsTheTextFromStandardInput) {
  // Answers and text share one stream: the empty first line selects standard input, the second
  // names the output, and the bytes after it are the packed text. Reading the answers must not
  // lose any of them.
  EXPECT_EQ(Convert(Zebtoasc, "\nout.txt\n" + ExamplePacked()).exitCode, 0);
  EXPECT_EQ(ReadFile("out.txt"), ExamplePlain);
  const Finished run = Convert(Asctozeb, "\nout.zeb\n" + ExamplePlain);
  EXPECT_EQ(run.out, "\n\n" + AsciiPrompt + ZebTargetPrompt + "AB\n   C\n");
  EXPECT_EQ(ReadFile("out.zeb"), ExamplePacked());
}

TEST_F(ConverterTest, EmptyOutputNameCannotBeCreatedSinceThePromptsOccupyStandardOutput) {
  WriteFile("in.zeb", ExamplePacked());
  WriteFile("in.txt", ExamplePlain);
  Finished run = Convert(Zebtoasc, "in.zeb\n\n");
  EXPECT_EQ(run.out, "\n\n" + ZebPrompt + AsciiTargetPrompt + CannotCreate);
  EXPECT_EQ(run.exitCode, 0);
  run = Convert(Asctozeb, "in.txt\n\n");
  EXPECT_EQ(run.out, "\n\n" + AsciiPrompt + ZebTargetPrompt + CannotCreate);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile("in.txt"), ExamplePlain);
}

TEST_F(ConverterTest, LinuxTextKeepsEveryLine) {
  std::string plain;
  std::string shown;
  for (int i = 0; i < 100; ++i) {
    plain += "Zeile " + std::to_string(i) + "\n";
    shown += "Zeile " + std::to_string(i) + "\n";
  }
  WriteFile("in.txt", plain);
  const Finished run = Convert(Asctozeb, "in.txt\nout.zeb\n");
  EXPECT_EQ(run.out, "\n\n" + AsciiPrompt + ZebTargetPrompt + shown);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Convert(Zebtoasc, "out.zeb\nout.txt\n").exitCode, 0);
  std::string dos = shown;
  // After the insertion the LF stands at at + 1, so the search goes on at at + 2; otherwise it
  // would find the same LF again without end. "a\nb\n" becomes "a\r\nb\r\n".
  for (std::size_t at = 0; (at = dos.find('\n', at)) != std::string::npos; at += 2) dos.insert(at, "\r");
  // In the dialogue zebtoasc writes CR LF, so the text does not come back with its LF line ends.
  EXPECT_EQ(ReadFile("out.txt"), dos);
}

class ConverterBreak : public ConverterTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ConverterBreak, CtrlCWhileWaitingForAnAnswerEndsWith255) {
  ChildOptions options;
  options.directory = dir_.string();
  ChildProcess child(GetParam(), options);
  // The signal is sent only after the prompt has appeared, when the program is known to be up and
  // asking.
  ASSERT_TRUE(child.WaitForOutput("konvertieren: "));
  child.Signal(SIGINT);
  // 255 needs a regular exit; a child killed by the signal would give -1.
  EXPECT_EQ(child.Finish().exitCode, 255);
}

// The names follow the position in Values, so the order of the two programs must stay as it is.
INSTANTIATE_TEST_SUITE_P(Programs, ConverterBreak, ::testing::Values(Zebtoasc, Asctozeb),
                         [](const auto& tested) { return std::string(tested.index == 0 ? "zebtoasc" : "asctozeb"); });

}  // namespace
}  // namespace converters_test
