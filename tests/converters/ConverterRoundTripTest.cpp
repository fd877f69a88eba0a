#include <random>

#include "ConverterFixture.h"

namespace converters_test {
namespace {

// Lines within the format's limits, with CR LF line ends.
std::string RandomText(unsigned seed, std::string& shown) {
  std::mt19937 random(seed);
  // The first line decides the text's form: DOS line ends and CP437 (ü, ß),
  // so the random bytes after it pass unchanged.
  std::string text = "Gr\x81\xE1" "e\r\n";
  shown += "Gr\x81\xE1" "e\n";
  const int lines = std::uniform_int_distribution<int>(1, 3000)(random);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int i = 0; i < lines; ++i) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 255)(random);
    std::string line(std::uniform_int_distribution<std::size_t>(0, length)(random), ' ');
    while (line.size() < length) {
      const int c = byte(random);
      if (c != 0x0D && c != 0x10 && c != 0x1A) line += static_cast<char>(c);
    }
    text += line + "\r\n";
    shown += line + "\n";
  }
  return text;
}

TEST_F(ConverterTest, RandomTextsSurviveBothConverters) {
  for (unsigned seed = 1; seed <= 5; ++seed) {
    std::string shown;
    const std::string plain = RandomText(seed, shown);
    WriteFile("in.txt", plain);
    const Finished packing = Convert(Asctozeb, "in.txt\nmid.zeb\n");
    ASSERT_EQ(packing.exitCode, 0);
    EXPECT_EQ(packing.out, "\n\n" + AsciiPrompt + ZebTargetPrompt + shown) << "seed " << seed;
    EXPECT_EQ(ReadFile("mid.zeb").size() % 512, 0u);
    const Finished unpacking = Convert(Zebtoasc, "mid.zeb\nout.txt\n");
    ASSERT_EQ(unpacking.exitCode, 0);
    EXPECT_EQ(unpacking.out, "\n\n" + ZebPrompt + AsciiTargetPrompt + shown) << "seed " << seed;
    ASSERT_EQ(ReadFile("out.txt"), plain) << "seed " << seed;
  }
}

}  // namespace
}  // namespace converters_test
