#include "ConverterFixture.h"

namespace converters_test {
namespace {

constexpr std::size_t HeaderSize = 8;

// A line as the remote system writes it: umlauts in CP437 (ü 0x81, ß 0xE1),
// an escape sequence that would clear a terminal, a bell, DEL and a line feed.
const std::string Crafted = "Gr\x81\xE1" "e \x1B[2J\x07\x7F\n|";
// The same as the glyphs CP437 draws for it, in UTF-8.
const std::string CraftedGlyphs = "Grüße ←[2J•⌂◙|";
// A plain text may also hold a NUL, which CP437 draws as a blank.
const std::string WithNul = Crafted + "\0|"s;

std::string PackedWith(const std::string& line) {
  std::string packed = "\0\0\0\0\0\0\0\0\x10\x20"s + line + "\r\x10\x22" "ok\r\x10\x20\0"s;
  packed.resize(512, '\0');
  return packed;
}

struct EchoCase {
  const char* name;
  bool terminal;
  std::string shown;         // Crafted as it reaches standard output
  std::string shownWithNul;  // WithNul likewise
};

void PrintTo(const EchoCase& c, std::ostream* out) { *out << c.name; }

class ConverterEcho : public ConverterTest, public ::testing::WithParamInterface<EchoCase> {
 protected:
  Finished ConvertShowing(const char* program, const std::string& answers) const {
    ChildOptions options;
    options.stdoutTerminal = GetParam().terminal;
    return Convert(program, answers, options);
  }
};

TEST_P(ConverterEcho, ZebtoascShowsLinesForTheirReaderAndWritesTheBytes) {
  WriteFile("in.zeb", PackedWith(Crafted));
  const Finished run = ConvertShowing(Zebtoasc, "in.zeb\nout.txt\n");
  EXPECT_EQ(run.out, "\n\n" + ZebPrompt + AsciiTargetPrompt + GetParam().shown + "\n  ok\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile("out.txt"), Crafted + "\r\n  ok\r\n");
}

TEST_P(ConverterEcho, AsctozebShowsLinesForTheirReaderAndPacksTheBytes) {
  // A first line ended by CR LF makes the line feed in the crafted line a character.
  WriteFile("in.txt", "ok\r\n" + WithNul + "\r\n  ok\r\n");
  const Finished run = ConvertShowing(Asctozeb, "in.txt\nout.zeb\n");
  EXPECT_EQ(run.out, "\n\n" + AsciiPrompt + ZebTargetPrompt + "ok\n" + GetParam().shownWithNul + "\n  ok\n");
  EXPECT_EQ(run.exitCode, 0);
  std::string packed = PackedWith(WithNul);
  packed.insert(HeaderSize, "\x10\x20ok\r");
  packed.resize(512);
  packed[7] = static_cast<char>(HeaderSize + 5 + WithNul.size() + 3 + 5 + 3);
  EXPECT_EQ(ReadFile("out.zeb"), packed);
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, ConverterEcho,
                         ::testing::Values(EchoCase{"TerminalSeesGlyphs", true, CraftedGlyphs, CraftedGlyphs + " |"},
                                           EchoCase{"PipeGetsTheBytes", false, Crafted, WithNul}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(ConverterTest, TerminalSeesMessagesUnchanged) {
  ChildOptions options;
  options.stdoutTerminal = true;
  const Finished run = Convert(Zebtoasc, "missing\n", options);
  EXPECT_EQ(run.out, "\n\n" + ZebPrompt + NotFound);
}

}  // namespace
}  // namespace converters_test
