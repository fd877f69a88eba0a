/*
 * Checks how host names and DOS names are matched: blanks used as padding, the CP437 character
 * set, letter case, and the short aliases given to names that DOS cannot express. List runs a
 * whole search and returns the names with their attributes, and Listed looks for one name in it.
 * The tests pair this with Contents, so that a listed name is also shown to open the right file.
 * The last test does so for a directory full of awkward names.
 */
#include "DosFixture.h"

namespace dostest {
namespace {

// name -> attribute of every entry a search lists.
std::vector<std::pair<std::string, int>> List(LinuxDos& d, std::string_view pattern, std::uint8_t attributes) {
  std::vector<std::pair<std::string, int>> found;
  platform::FindRecord entry;
  // FindNext continues the search that FindFirst began and gets the same record, so each name is
  // copied out before the next call overwrites it.
  for (std::uint8_t error = d.FindFirst(pattern, attributes, entry); error == 0; error = d.FindNext(entry)) {
    found.emplace_back(std::string(entry.name.View()), entry.attribute);
  }
  return found;
}

bool Listed(LinuxDos& d, std::string_view pattern, const std::string& name) {
  // 0x16 asks for hidden and system entries and directories besides plain files.
  for (const auto& [found, attribute] : List(d, pattern, 0x16)) {
    if (found == name) return true;
  }
  return false;
}

// Every call reaches the file by its name without the blanks DOS pads its fields with.
TEST_F(DosTest, BlanksEndingTheBaseOrTheExtensionNameTheSameFile) {
  fs::create_directories(driveC / "TEXTE");
  LinuxDos& d = Dos();
  auto created = d.Create("TOP.TXT ");
  ASSERT_EQ(created.error, 0);
  d.Write(created.value, Bytes("oben"));
  d.Close(created.value);
  std::set<std::string> hostNames;
  for (const auto& entry : fs::directory_iterator(driveC)) hostNames.insert(entry.path().filename().string());
  // Looks at the host itself: the blank must not have become part of the file name on disk.
  EXPECT_EQ(hostNames, (std::set<std::string>{"TEXTE", "TOP.TXT"}));
  // The last name has a blank after a directory in the middle of the path, so each part must be
  // trimmed and not just the end.
  for (const char* name : {"TOP.TXT ", "TOP .TXT", "top  .txt  ", "C:\\TEXTE \\..\\TOP .TXT"}) {
    EXPECT_EQ(Contents(name), "oben") << '"' << name << '"';
    EXPECT_TRUE(Listed(d, name, "TOP.TXT")) << '"' << name << '"';
  }
  ASSERT_EQ(d.ChangeDirectory("TEXTE "), 0);
  auto inner = d.Create("INNEN .TXT");
  ASSERT_EQ(inner.error, 0);
  d.Close(inner.value);
  EXPECT_TRUE(fs::exists(driveC / "TEXTE" / "INNEN.TXT"));
  // A part made of nothing but a blank disappears, which leaves the root.
  ASSERT_EQ(d.ChangeDirectory("\\ "), 0);
  EXPECT_EQ(d.Delete("TOP .TXT "), 0);
  EXPECT_FALSE(fs::exists(driveC / "TOP.TXT"));
}

TEST_F(DosTest, NamesCrossBetweenCp437AndUtf8) {
  WriteHostFile(driveC / "brücke.txt", "bridge");
  LinuxDos& d = Dos();
  // The literal is split because a hex escape takes in all hex digits that follow, and the C of
  // "CKE" is one. 0x9A is the capital Ü in CP437 and 0x81 the small one; the listing shows the
  // capital.
  EXPECT_TRUE(Listed(d, "*.*", "BR\x9A" "CKE.TXT"));
  EXPECT_EQ(Contents("BR\x9A" "CKE.TXT"), "bridge");
  EXPECT_EQ(Contents("br\x81" "cke.TXT"), "bridge");
  auto created = d.Create("\x8E" "RGER.TXT");  // Ä
  ASSERT_EQ(created.error, 0);
  d.Close(created.value);
  // The byte 0x8E was turned into UTF-8 for the host.
  EXPECT_TRUE(fs::exists(driveC / "ÄRGER.TXT"));
  EXPECT_EQ(Contents("\x84rger.txt"), "");  // ä finds Ä
}

TEST_F(DosTest, LongNamesGetStableAliasesThatOpenTheSameFile) {
  WriteHostFile(driveC / "Langer Dateiname.txt", "eins");
  WriteHostFile(driveC / "langer dateiname 2.txt", "zwei");
  // This name is taken, so the two long names have to be numbered from 2.
  WriteHostFile(driveC / "LANGER~1.TXT", "echt");  // a real 8.3 name keeps its name
  LinuxDos& d = Dos();
  auto first = List(d, "*.*", 0);
  EXPECT_TRUE(Listed(d, "*.*", "LANGER~1.TXT"));
  EXPECT_TRUE(Listed(d, "*.*", "LANGER~2.TXT"));
  EXPECT_TRUE(Listed(d, "*.*", "LANGER~3.TXT"));
  EXPECT_EQ(Contents("LANGER~1.TXT"), "echt");
  // Aliases follow the byte order of the host names: "L" before "l".
  EXPECT_EQ(Contents("C:\\LANGER~2.TXT"), "eins");
  // "L" is 0x4C and "l" is 0x6C, so "Langer Dateiname.txt" gets number 2 and this file number 3.
  EXPECT_EQ(Contents("langer~3.txt"), "zwei");
  // The whole name opens too, in any case.
  EXPECT_EQ(Contents("LANGER DATEINAME 2.TXT"), "zwei");
  // A new long name with another beginning must not disturb the numbers already given to the
  // LANGER names.
  WriteHostFile(driveC / "ganz anderer name.txt", "x");
  EXPECT_EQ(Contents("LANGER~2.TXT"), "eins");
  auto again = List(d, "LANGER*.*", 0);
  EXPECT_EQ(again.size(), 3u);
}

TEST_F(DosTest, CaseTwinsAndDeviceNamedFilesGetAliases) {
  WriteHostFile(driveC / "A.TXT", "upper");
  WriteHostFile(driveC / "a.txt", "lower");
  WriteHostFile(driveC / "con.txt", "a file, not the console");
  LinuxDos& d = Dos();
  EXPECT_TRUE(Listed(d, "*.*", "A.TXT"));
  // Both names would be A.TXT in capitals. The file really called that keeps it, and its twin gets
  // an alias.
  EXPECT_TRUE(Listed(d, "*.*", "A~1.TXT"));
  EXPECT_TRUE(Listed(d, "*.*", "CON~1.TXT"));
  // CON.TXT means the console, so listing the file under it would offer a name that cannot open
  // it.
  EXPECT_FALSE(Listed(d, "*.*", "CON.TXT"));
  EXPECT_EQ(Contents("A.TXT"), "upper");
  // The exact host spelling comes before a match in another case, so the twin can also be reached
  // directly.
  EXPECT_EQ(Contents("a.txt"), "lower");
  EXPECT_EQ(Contents("A~1.TXT"), "lower");
  EXPECT_EQ(Contents("CON~1.TXT"), "a file, not the console");
}

// Whatever the host holds, each listed file opens by the path the dialog
// would send, and each listed directory can be entered.
TEST_F(DosTest, EveryListedEntryOpensByItsListedName) {
  fs::create_directories(driveC / "Mein Ordner.alt" / "unter");
  std::vector<std::string> names = {
      "plain.txt",  "with space.txt", "many.dots.in.name", "trailing.",   "ümlaut.doc",  "日本語.txt",
      "a+b,c;d=e",  "[klammer].txt",  "UPPER.TXT",         "upper.txt",   "x.toolong",   "averyveryverylongname",
      "nul.txt",    "lpt1",           "tab\tname",         "\xff\xfe.bin", "-.-",        "~",
  };
  // Each file contains its own name, so the text read back tells which file was opened.
  for (const std::string& name : names) WriteHostFile(driveC / "Mein Ordner.alt" / name, name);
  LinuxDos& d = Dos();
  auto dirs = List(d, "*.*", 16);
  ASSERT_EQ(dirs.size(), 1u);
  // The directory has a blank and a long name itself, so the tests below go through its listed
  // name as well.
  std::string dir = "C:\\" + dirs[0].first;
  ASSERT_EQ(d.ChangeDirectory(dir), 0);
  auto entries = List(d, "*.*", 16);
  std::set<std::string> contents;
  for (const auto& [name, attribute] : entries) {
    if (attribute == 16) {
      // The parent entry is listed but not tried, since it leads out of the directory under test.
      // After each directory the test returns, so that one entry does not affect the next.
      if (name != "..") {
        EXPECT_EQ(d.ChangeDirectory(dir + "\\" + name), 0) << name;
      }
      ASSERT_EQ(d.ChangeDirectory(dir), 0);
      continue;
    }
    // Eight characters, a dot and three more are the longest name DOS can hold.
    EXPECT_LE(name.size(), 12u);
    std::string text = Contents(dir + "\\" + name);
    EXPECT_EQ(text.find("<error"), std::string::npos) << name;
    contents.insert(text);
  }
  // If two listed names opened the same file, or one file were missing from the list, the set
  // would be smaller than the list of names.
  EXPECT_EQ(contents.size(), names.size());
}

}  // namespace
}  // namespace dostest
