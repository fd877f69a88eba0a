/*
 * Gives converter tests a fresh temporary directory, the expected prompts and messages, and
 * helpers that place files, run a converter there and read back the result. SetUp must have made
 * the directory before Path or Convert is used, and TearDown deletes it with its contents.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ChildProcess.h"
#include "tests/e2e/NeededProgram.h"

namespace converters_test {

using namespace std::string_literals;

inline const char* const Zebtoasc = ZEBTOASC_PATH;
inline const char* const Asctozeb = ASCTOZEB_PATH;

inline const std::string ZebPrompt = "Welche ZEB-Lx Datei konvertieren: ";
inline const std::string AsciiTargetPrompt = "Name der neu zu erstellenden ASCII-Datei: ";
inline const std::string AsciiPrompt = "Welche ASCII-Datei konvertieren: ";
inline const std::string ZebTargetPrompt = "Name der neu zu erstellenden ZEB-Lx-Datei: ";
inline const std::string NotFound = "Datei nicht vorhanden\n";
inline const std::string CannotCreate = "Datei kann nicht erzeugt werden\a\a\n";

// The worked example in both forms.
inline const std::string ExamplePlain = "AB\r\n   C\r\n";
inline std::string ExamplePacked() {
  // The literal is split because a hex escape would swallow a following A or C as a digit, and the
  // s suffix keeps the NULs. Byte 7 is the length: 8 for the header, 5 and 4 for the lines, 3 for
  // the end, so 20 or 0x14. After 0x10, 0x20 means no leading blanks and 0x23 means three.
  std::string packed = "\0\0\0\0\0\0\0\x14\x10\x20" "AB\r\x10\x23" "C\r\x10\x20\0"s;
  packed.resize(512, '\0');
  return packed;
}

class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zebconv-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Set before the checks below, so that TearDown removes the directory even when they fail.
    dir_ = pattern;
    ASSERT_TRUE(e2e::Runnable("zebtoasc", Zebtoasc));
    ASSERT_TRUE(e2e::Runnable("asctozeb", Asctozeb));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  void WriteFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream file(Path(name), std::ios::binary);
    // A missing file reads as an empty string; Exists tells the two apart.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  // A converter run in the temporary directory, answering with the given lines.
  Finished Convert(const char* program, const std::string& input, ChildOptions options = {}) const {
    options.directory = dir_.string();
    // Qualified because testing::Test has a member named Run, which an unqualified call would find
    // first.
    return converters_test::Run(program, input, options);
  }

  std::filesystem::path dir_;
};

}  // namespace converters_test
