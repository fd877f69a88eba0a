#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/Cp437.h"

namespace {

struct TextCase {
  const char* name;
  std::string utf8;
  std::optional<std::string> cp437;  // none: a character has no printable CP437 form
  std::string marked;                // the CP437 form with '_' for each such character
};

class Cp437Text : public testing::TestWithParam<TextCase> {};

TEST_P(Cp437Text, CrossesAsFarAsCp437Reaches) {
  const TextCase& c = GetParam();
  EXPECT_EQ(common::Utf8ToCp437(c.utf8), c.cp437);
  EXPECT_EQ(common::Utf8ToCp437(c.utf8, '_'), c.marked);
  if (c.cp437) {
    EXPECT_EQ(common::Cp437ToUtf8(*c.cp437), c.utf8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Cp437Text,
    testing::Values(
        TextCase{"Empty", "", "", ""}, TextCase{"Ascii", "BRIEF.TXT", "BRIEF.TXT", "BRIEF.TXT"},
        TextCase{"Umlauts", "Ger\xc3\xa4t pr\xc3\xbc" "fen M\xc3\x9cLL", "Ger\x84t pr\x81" "fen M\x9aLL",
                 "Ger\x84t pr\x81" "fen M\x9aLL"},
        TextCase{"BoxAndGreek", "\xe2\x94\x82\xe2\x94\x80\xce\xb1\xc3\x9f", "\xb3\xc4\xe0\xe1", "\xb3\xc4\xe0\xe1"},
        TextCase{"NoCp437Form", "caf\xc3\xa9\xe2\x82\xac", std::nullopt, "caf\x82_"},
        TextCase{"ControlCharacters", "a\tb\x1b" "c\x7f", std::nullopt, "a_b_c_"},
        TextCase{"ControlGlyphs", "\xe2\x98\xba!", std::nullopt, "_!"},
        TextCase{"MalformedUtf8", "a\xff\xc3", std::nullopt, "a__"}),
    [](const testing::TestParamInfo<TextCase>& text) { return text.param.name; });

// Control codes are text here, not the glyphs the screen draws for them.
TEST(Cp437Text, KeepsControlCodesAsTheyAre) { EXPECT_EQ(common::Cp437ToUtf8("a\tb\x01"), "a\tb\x01"); }

// What the screen draws for NUL is a blank, and a blank reads back as a space.
TEST(Cp437Glyphs, NulIsABlank) {
  EXPECT_EQ(common::Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(common::UnicodeToCp437(U' '), 0x20);
}

}  // namespace
