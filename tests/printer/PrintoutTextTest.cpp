/*
 * Checks the conversion of printer data to UTF-8 text, with line ends, pages and control sequences
 * resolved. Each case feeds its jobs through one converter and compares the joined output, and it
 * does so for several chunk sizes, because a sequence may be split between two calls of Add. A
 * second test tries all 256 values after ESC and asks only that the text behind them survives.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/PrintoutText.h"

namespace {

using platform::linux_host::PrintoutText;

struct TextCase {
  const char* name;
  std::vector<std::string> jobs;  // each job's bytes; the converter carries over from one to the next
  std::string text;               // what all of them make
};

std::string Convert(PrintoutText& converter, const std::string& bytes, std::size_t chunk) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::string piece = bytes.substr(at, chunk);
    converter.Add(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()), out);
  }
  // End closes the job: an unfinished line gets its newline and a cut sequence is dropped. A
  // carriage return at the end does not pair with a line feed that opens the next job, so "drei\r"
  // then "\nvier" gives drei, an empty line and vier.
  converter.End(out);
  return out;
}

TEST(PrintoutText, MakesUtf8LinesAndPagesAndDropsThePrintersControlCodes) {
  const std::string esc = "\x1b";
  // Built with a length, because a NUL inside a literal would end the string when it is appended.
  const std::string nul(1, '\0');
  // Literals are split where a letter such as e or C would otherwise be read as part of the hex
  // escape before it. Bit image data is skipped by count: ESC K with 3, 0 takes the three bytes
  // abc, while ESC * in mode 0x27 has three bytes to a column, so 2, 0 takes all six of ABCDEF.
  const std::vector<TextCase> cases = {
      {"umlauts",
       {"Gr\x81\xe1"
        "e \x84\x94\x81 \x8e\x99\x9a"},
       "Grüße äöü ÄÖÜ\n"},
      {"box lines",
       {"\xc9\xcd\xbb\r\n\xba \xba\r\n\xc8\xcd\xbc\r\n\xda\xc4\xbf\xb3\xc0\xd9\xc5\xdb\xb0"},
       "╔═╗\n║ ║\n╚═╝\n┌─┐│└┘┼█░\n"},
      {"half quarter degree",
       {"\xab \xac 20\xf8"
        "C \xfd \xe6"},
       "½ ¼ 20°C ² µ\n"},
      {"line ends", {"a\r\nb\rc\nd\n\re"}, "a\nb\nc\nd\n\ne\n"},
      {"empty lines stay", {"a\r\n\r\n\r\nb"}, "a\n\n\nb\n"},
      {"form feed ends line and page", {"eins\fzwei\r\n\fdrei\r\n\f"}, "eins\n\fzwei\n\fdrei\n\f"},
      {"tab to eight columns", {"a\tb\tc\r\n12345678\tx"}, "a       b       c\n12345678        x\n"},
      {"backspace nul and modes",
       {"A\bB" + nul +
        "C\x0e\x0f\x12\x14\x11\x13\x18\x7f\x07\x1a"
        "D"},
       "ABCD\n"},
      {"escapes without arguments",
       {esc + "@" + esc + "EFett" + esc + "F " + esc + "4kursiv" + esc + "5" + esc + "\x0f."},
       "Fett kursiv.\n"},
      {"escapes with one argument",
       {esc + "-\x01U" + esc + "-" + nul + " " + esc + "W1B" + esc + "x\x01" + esc + "!\x38" + esc + "3\x18" + esc +
        "A\x0c" + esc + "J\x41" + esc + "Q\x50" + esc + "l\x05" + esc + "R\x02" + esc + "t\x01" + esc + "p\x01" + esc +
        "C\x42" + "x"},
       "U Bx\n"},
      {"argument bytes that look like text or line ends",
       {"a" + esc + "Q\r" + esc + "J\n" + esc + "R\x1b" + "b" + esc + "C" + nul + "\x0b" + "c"},
       "abc\n"},
      {"position and bit images",
       {"x" + esc + "$\x10\x01" + esc + "K\x03" + nul + "abc" + esc + "L\x02" + nul + "\r\n" + esc + "*\x27\x02" + nul +
        "ABCDEF" + esc + "*\x01\x01" + nul + "Z" + esc + "^" + nul + "\x01" + nul + "\x1b\x0c" + "y"},
       "xy\n"},
      {"extended and raster",
       {"x" + esc + "(U\x01" + nul + "\x0a" + esc + "(C\x02" + nul + "\x0c\x0c" + esc + "." + nul + "\x0a\x0a\x02\x09" +
        nul + "1234" + esc + ".\x01\x0a\x0a\x01\x20" + nul + nul +
        "A\xfe"
        "B" +
        "y"},
       "xy\n"},
      {"tab stops and user characters",
       {"x" + esc + "D\x08\x10" + nul + esc + "B\x05" + nul + esc + "&" + nul + "AA" + std::string(12, 'Q') + "y"},
       "xy\n"},
      {"a sequence cut at the job's end goes with it",
       {"eins" + esc + "K\x05" + nul + "ab", "zwei" + esc, "drei\r", "\nvier"},
       "eins\nzwei\ndrei\n\nvier\n"},
      {"an empty job is nothing", {"", esc + "@"}, ""},
  };
  for (const TextCase& c : cases) {
    // Size 1 splits every sequence at every byte, 3 splits at shifting places, and 4096 passes
    // each job whole.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      PrintoutText converter;
      std::string text;
      for (const std::string& job : c.jobs) text += Convert(converter, job, chunk);
      EXPECT_EQ(text, c.text) << c.name << ", in chunks of " << chunk;
    }
  }
}

TEST(PrintoutText, EveryByteAfterEscLeavesTheTextBehindItIntact) {
  // Whatever an ESC sequence is, the text after its data comes through, and no
  // byte value turns the converter into a sink that drops the rest of the job.
  for (int command = 0; command < 256; ++command) {
    PrintoutText converter;
    std::string out;
    // The 80 zero bytes serve whatever arguments a command takes: a length read from them is 0, a
    // list that ends with NUL stops at once, and those left over print nothing.
    const std::string bytes =
        "\x1b" + std::string(1, static_cast<char>(command)) + std::string(80, '\0') + "\r\nTEXT\r\n";
    converter.Add(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), out);
    converter.End(out);
    EXPECT_NE(out.find("TEXT\n"), std::string::npos) << "ESC " << command << ": " << out;
  }
}

}  // namespace
