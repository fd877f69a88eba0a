#include <gtest/gtest.h>

#include <random>
#include <string>

#include "MemoryStreams.h"
#include "packedtext/PackText.h"
#include "packedtext/UnpackText.h"

namespace packedtext {
namespace {

// Lines within the format's limits: at most 255 characters, none of the
// bytes the format or the line reader gives a meaning (CR, NUL, DLE, Ctrl-Z),
// leading spaces anywhere from none to a whole line.
std::string RandomText(std::mt19937& random) {
  std::string text;
  const int lines = std::uniform_int_distribution<int>(0, 400)(random);
  std::uniform_int_distribution<int> byte(1, 255);
  for (int i = 0; i < lines; ++i) {
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 255)(random);
    const std::size_t indent = std::uniform_int_distribution<std::size_t>(0, length)(random);
    std::string line(indent, ' ');
    while (line.size() < length) {
      const int c = byte(random);
      if (c != Cr && c != Dle && c != CtrlZ) line += static_cast<char>(c);
    }
    text += line + "\r\n";
  }
  return text;
}

// Random bytes would let a line feed or a UTF-8 sequence decide the text's form.
const PlainForm DosCp437{LineEnds::Cr, Charset::Cp437};

TEST(RoundTrip, RandomTextsSurvivePackingAndUnpacking) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::mt19937 random(seed);
    const std::string plain = RandomText(random);

    testing::MemorySource source(plain);
    testing::MemoryPackedFile packed;
    testing::RecordingEcho packEcho;
    ASSERT_EQ(PackText(source, packed, packEcho, DosCp437).outcome, ConversionOutcome::Done) << "seed " << seed;

    testing::MemorySource packedSource(packed.Bytes());
    testing::MemorySink back;
    testing::RecordingEcho unpackEcho;
    ASSERT_EQ(UnpackText(packedSource, back, unpackEcho).outcome, ConversionOutcome::Done) << "seed " << seed;
    ASSERT_EQ(back.Bytes(), plain) << "seed " << seed;
    ASSERT_EQ(unpackEcho.lines, packEcho.lines) << "seed " << seed;
  }
}

// Lines, the header and indent codes split across the pieces a source lends,
// small and large, come out as from one piece.
TEST(RoundTrip, TextsLentInPiecesGiveTheSameResult) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    const std::string plain = RandomText(random);
    const std::size_t largest = seed % 3 == 0 ? 4 : seed % 3 == 1 ? 300 : 5000;

    testing::LendingSource source(plain, seed, largest);
    testing::MemoryPackedFile packed;
    testing::RecordingEcho packEcho;
    ASSERT_EQ(PackText(source, packed, packEcho, DosCp437).outcome, ConversionOutcome::Done) << "seed " << seed;

    testing::LendingSource packedSource(packed.Bytes(), seed, largest);
    testing::MemorySink back;
    testing::RecordingEcho unpackEcho;
    ASSERT_EQ(UnpackText(packedSource, back, unpackEcho).outcome, ConversionOutcome::Done) << "seed " << seed;
    ASSERT_EQ(back.Bytes(), plain) << "seed " << seed;
    ASSERT_EQ(unpackEcho.lines, packEcho.lines) << "seed " << seed;
  }
}

}  // namespace
}  // namespace packedtext
