/*
 * Checks the DOS name rules without touching a disk: splitting a path into parts, matching
 * wildcards, and giving long host names short aliases. The first two run through tables of cases,
 * where each failure prints its own input. The alias test builds the same directory in two orders
 * and compares the results.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/dos/DosNames.h"
#include "platform/dos/ShortNames.h"

namespace {

using platform::dos::DirectoryNames;
using platform::dos::MatchesPattern;
using platform::dos::ParseDosName;
using platform::dos::ParsedDosName;

TEST(DosNames, BlanksEndingTheBaseOrTheExtensionAreDropped) {
  struct Case {
    const char* name;
    // Tells the parser whether wildcards are expected. A pattern keeps its closing dot, so "*. "
    // gives "*.", while the plain name "TOP . " loses it and gives "TOP".
    bool pattern;
    std::vector<std::string> parts;
  } cases[] = {
      {"TOP.TXT ", false, {"TOP.TXT"}},
      {"TOP .TXT", false, {"TOP.TXT"}},
      {"TOP   .TXT  ", false, {"TOP.TXT"}},
      {"TOP ", false, {"TOP"}},
      {"TOP . ", false, {"TOP"}},
      {"TEXTE \\TOP.TXT ", false, {"TEXTE", "TOP.TXT"}},
      {"MY FILE.TXT", false, {"MY FILE.TXT"}},  // a blank inside a field is part of the name
      {".. \\TOP.TXT", false, {"..", "TOP.TXT"}},
      {"TEXTE\\   \\TOP.TXT", false, {"TEXTE", "TOP.TXT"}},  // blanks alone are an empty part
      {"\\ ", false, {}},
      {"*. ", true, {"*."}},
      {"TOP .* ", true, {"TOP.*"}},
  };
  for (const Case& c : cases) {
    ParsedDosName parsed;
    EXPECT_EQ(ParseDosName(c.name, c.pattern, parsed), 0) << '"' << c.name << '"';
    EXPECT_EQ(parsed.parts, c.parts) << '"' << c.name << '"';
  }
}

TEST(DosNames, PatternsMatchAsDosDoes) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.*", "BRIEF.TXT", true}, {"*.*", "README", true},    {"*.*", "..", true},
      {"*", "README", true},      {"*", "BRIEF.TXT", false},  {"*.TXT", "brief.txt", true},
      {"B?.*", "BX.DOC", true},   {"B?.*", "BXY.DOC", false}, {"BRIEF.TXT", "BRIEF.TXT", true},
      {"BR*X.TXT", "BRIEF.TXT", true},  // everything after * in a field is ignored
      {"*.", "README", true},     {"*.", "A.B", false},       {"????????.???", "A", true},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(DosNames, AliasesDependOnlyOnTheDirectorysContent) {
  // The last name is already a valid short name and must keep it, wherever it stands in the list.
  // The alias for "alpha long name.txt" would be the same, so it moves on to ALPHAL~2.TXT.
  std::vector<std::string> names = {"zeta long name.txt", "alpha long name.txt", "beta long name.txt", "ALPHAL~1.TXT"};
  DirectoryNames forward(names);
  std::vector<std::string> reversed(names.rbegin(), names.rend());
  DirectoryNames backward(reversed);
  std::set<std::string> seen;
  for (const auto& entry : forward.Entries()) {
    EXPECT_EQ(backward.FindHost(entry.host)->shortName, entry.shortName);
    // The insert reports false for a name already in the set, so two files sharing an alias fail
    // here.
    EXPECT_TRUE(seen.insert(entry.shortName).second) << entry.shortName;
  }
  EXPECT_EQ(forward.FindHost("ALPHAL~1.TXT")->shortName, "ALPHAL~1.TXT");
  EXPECT_EQ(forward.FindHost("alpha long name.txt")->shortName, "ALPHAL~2.TXT");
}

}  // namespace
