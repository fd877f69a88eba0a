/*
 * Plays the file selection dialog key by key through a DialogRig whose drives live in memory.
 * Tests lay out files and directories, hand Run the keys, then compare screen rows, the bytes
 * sent, the answer or the current directory. Run is expected to return false where the keys stop
 * while the dialog still waits, and true where a pick or Esc ends it. A second Run on the same rig
 * opens a new dialog in the drive and directory the first one left, so the order of runs within a
 * test matters.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/filedialog/DialogRig.h"

namespace {

using fakes::DialogRig;
using fakes::Entry;
using fakes::FullRow;
using fakes::ListRow;
using fakes::MemoryDos;

constexpr char Esc = 27;

// Both ends count and each row gets a newline, so rows 12 to 25 compare equal to BlankRows(14).
std::string Rows(const DialogRig& d, int from, int to) {
  std::string text;
  for (int row = from; row <= to; ++row) text += d.Row(row) + "\n";
  return text;
}
std::string BlankRows(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += FullRow("") + "\n";
  return text;
}

TEST(SelectFile, DrawsTheHeaderAndSendsOneBeforeAnyKey) {
  DialogRig d;
  // 5,000,000 / 1024 is 4882.8; the header cuts this to whole kBytes, hence the 4882 in row 7.
  d.memory.SetCapacity('C', 5'000'000);
  d.AddFiles(2);
  // With text already on the screen, the row checks below also prove that the dialog clears it; on
  // a blank screen they would pass without that.
  d.rig.console.ClearScreen();
  d.rig.console.WriteText("terminal text");
  EXPECT_FALSE(d.Run(""));
  EXPECT_EQ(d.rig.uart.Transmitted(), std::vector<std::uint8_t>{1});
  EXPECT_EQ(d.Row(1), FullRow("                       Auswahl von Dateien       "));
  EXPECT_EQ(d.Row(2), FullRow("                       =================== "));
  EXPECT_EQ(d.Row(3), FullRow(""));
  // The literal is split after \x84 because a hex escape swallows all hex digits that follow, and
  // the c of "chste" is one.
  EXPECT_EQ(d.Row(4), FullRow(" <A> .. <Z> Datei,   <Leertaste> n\x84" "chste Seite, <ESC> nichts, "));
  EXPECT_EQ(d.Row(5), FullRow(" <:>  anderes Laufwerk/Festplatte,    <\\>  Subdirektory. "));
  EXPECT_EQ(d.Row(6), FullRow(""));
  EXPECT_EQ(d.Row(7), FullRow("C:" + std::string(47, ' ') + "Frei   4882 kByte"));
  EXPECT_EQ(d.Row(8), FullRow(""));
  EXPECT_EQ(d.Row(9), FullRow(std::string(66, '-')));
  EXPECT_EQ(d.Row(10), ListRow(Entry('A', "F000.TXT")));
  EXPECT_EQ(d.Row(11), ListRow(Entry('B', "F001.TXT")));
  EXPECT_EQ(Rows(d, 12, 25), BlankRows(14));
  EXPECT_EQ(d.rig.console.CursorColumn(), 1);
  EXPECT_EQ(d.rig.console.CursorRow(), 8);
}

TEST(SelectFile, EscSendsTheEmptyString) {
  DialogRig d;
  d.AddFiles(3);
  ASSERT_TRUE(d.Run(std::string(1, Esc)));
  // The 1 went out when the dialog opened; Esc adds a single 0, an end mark with no characters
  // before it.
  EXPECT_EQ(d.rig.uart.Transmitted(), (std::vector<std::uint8_t>{1, 0}));
}

// What a page shows after some spaces, and which letters it answers to.
struct PageCase {
  const char* name;
  int files;
  int spaces;
  std::map<int, std::string> rows;  // every other list row is blank
  char lastLetter;                  // '@' when none answers
  std::string picked;               // the name the last letter picks
};

class Page : public testing::TestWithParam<PageCase> {};

// Each check gets its own rig, so a pick or Esc in one cannot affect the next.
TEST_P(Page, ShowsItsEntriesClearsTheRestAndIgnoresLettersBeyond) {
  const PageCase& c = GetParam();
  std::string spaces(static_cast<std::size_t>(c.spaces), ' ');
  {
    DialogRig d;
    d.AddFiles(c.files);
    EXPECT_FALSE(d.Run(spaces));
    for (int row = 10; row <= 22; ++row) {
      auto it = c.rows.find(row);
      EXPECT_EQ(d.Row(row), it == c.rows.end() ? FullRow("") : it->second) << "row " << row;
    }
  }
  // With no files '@' + 1 is 'A', so even the first letter must be ignored. A full page is
  // skipped, since no letter follows 'Z'.
  if (c.lastLetter < 'Z') {
    DialogRig d;
    d.AddFiles(c.files);
    std::string ignored(1, static_cast<char>(c.lastLetter + 1));
    // Both cases of the first letter beyond the page are typed: for 'M' these are 'N' and 'n'. Esc
    // then ends the dialog; had either letter picked something, the answer would not be empty.
    ASSERT_TRUE(d.Run(spaces + ignored + static_cast<char>(c.lastLetter + 1 + 'a' - 'A') + Esc));
    EXPECT_EQ(d.Answer(), "");
  }
  if (c.lastLetter >= 'A') {
    DialogRig d;
    d.AddFiles(c.files);
    ASSERT_TRUE(d.Run(spaces + static_cast<char>(c.lastLetter - 'A' + 'a')));
    EXPECT_EQ(d.Answer(), "C:\\" + c.picked);
  }
}

// Letters run down the left column and then down the right: with first = 0, row 22 holds M for
// file 12 and Z for file 25.
std::map<int, std::string> FullPage(int first) {
  std::map<int, std::string> rows;
  for (int i = 0; i < 13; ++i) {
    rows[10 + i] = ListRow(Entry(static_cast<char>('A' + i), DialogRig::Name(first + i)),
                           Entry(static_cast<char>('N' + i), DialogRig::Name(first + 13 + i)));
  }
  return rows;
}
std::map<int, std::string> LeftColumn(int first, int count) {
  std::map<int, std::string> rows;
  for (int i = 0; i < count; ++i) rows[10 + i] = ListRow(Entry(static_cast<char>('A' + i), DialogRig::Name(first + i)));
  return rows;
}
// Five full pages take 5 * 26 = 130 files, so the sixth starts at file 130 and holds 21: A to M on
// the left, N to U on the right.
std::map<int, std::string> LastPageOf151() {
  std::map<int, std::string> rows = LeftColumn(130, 13);
  // Replaces rows 10 to 17 with two-column rows; rows 18 to 22 keep the left entry alone.
  for (int i = 0; i < 8; ++i) {
    rows[10 + i] = ListRow(Entry(static_cast<char>('A' + i), DialogRig::Name(130 + i)),
                           Entry(static_cast<char>('N' + i), DialogRig::Name(143 + i)));
  }
  return rows;
}

// The cases sit on the page limits: 26 files fill one page, so a space shows it again, while the
// 27th opens a second. 160 files end on the same page as 151, so the list stops at 151 entries.
INSTANTIATE_TEST_SUITE_P(
    Table, Page,
    testing::Values(PageCase{"NoFiles", 0, 0, {}, '@', ""}, PageCase{"NoFilesAfterSpace", 0, 1, {}, '@', ""},
                    PageCase{"Thirteen", 13, 0, LeftColumn(0, 13), 'M', "F012.TXT"},
                    PageCase{"TwentySix", 26, 0, FullPage(0), 'Z', "F025.TXT"},
                    PageCase{"TwentySixSpaceShowsTheSamePage", 26, 1, FullPage(0), 'Z', "F025.TXT"},
                    PageCase{"TwentySevenSecondPage", 27, 1, LeftColumn(26, 1), 'A', "F026.TXT"},
                    PageCase{"TwentySevenBackToFirst", 27, 2, FullPage(0), 'Z', "F025.TXT"},
                    PageCase{"Twenty", 20, 0,
                             [] {
                               std::map<int, std::string> rows = LeftColumn(0, 13);
                               for (int i = 0; i < 7; ++i) {
                                 rows[10 + i] = ListRow(Entry(static_cast<char>('A' + i), DialogRig::Name(i)),
                                                        Entry(static_cast<char>('N' + i), DialogRig::Name(13 + i)));
                               }
                               return rows;
                             }(),
                             'T', "F019.TXT"},
                    PageCase{"LastOf151", 151, 5, LastPageOf151(), 'U', "F150.TXT"},
                    PageCase{"MoreThan151", 160, 5, LastPageOf151(), 'U', "F150.TXT"},
                    PageCase{"After151BackToFirst", 151, 6, FullPage(0), 'Z', "F025.TXT"}),
    [](const auto& p) { return p.param.name; });

TEST(SelectFile, PicksAtARootAndInASubdirectory) {
  {
    DialogRig d;
    d.memory.AddDrive('A');
    d.memory.AddFile("A:\\BRIEF.TXT");
    // Disks count from 0, so 0 is A and the 2 expected in later tests is C.
    d.dos.SelectDisk(0);
    ASSERT_TRUE(d.Run("a"));
    EXPECT_EQ(d.Answer(), "A:\\BRIEF.TXT");
  }
  {
    DialogRig d;
    d.memory.AddFile("C:\\TEXTE\\BRIEF.TXT");
    ASSERT_EQ(d.dos.ChangeDirectory("TEXTE"), 0);
    ASSERT_TRUE(d.Run("A"));
    EXPECT_EQ(d.Answer(), "C:\\TEXTE\\BRIEF.TXT");
  }
}

struct DownAndUp : testing::Test {
  DialogRig d;
  void SetUp() override {
    d.memory.AddFile("C:\\ROOT.TXT");
    d.memory.AddDirectory("C:\\ALT");
    // Adding the file also brings TEXTE into being, after ALT. The order matters, because the list
    // letters follow it.
    d.memory.AddFile("C:\\TEXTE\\BRIEF.TXT");
    d.memory.AddDirectory("C:\\TEXTE\\BRIEFE");
  }
};

TEST_F(DownAndUp, SubdirectoryKeyShowsTheListWithLetters) {
  ASSERT_EQ(d.dos.ChangeDirectory("TEXTE"), 0);
  EXPECT_FALSE(d.Run("\\"));
  // Below the root the parent comes first as A and shifts the real subdirectories to B onwards; at
  // the root there is no such entry.
  EXPECT_EQ(d.Row(10), ListRow(Entry('A', "..")));
  EXPECT_EQ(d.Row(11), ListRow(Entry('B', "BRIEFE")));
  EXPECT_EQ(Rows(d, 12, 22), BlankRows(11));
}

TEST_F(DownAndUp, EntersASubdirectoryAndComesBackUp) {
  EXPECT_FALSE(d.Run("\\b"));  // B is TEXTE: ALT came first
  EXPECT_EQ(d.Row(7).substr(0, 10), "C:\\TEXTE  ");
  EXPECT_EQ(d.Path(), "C:\\TEXTE");
  EXPECT_EQ(d.Row(10), ListRow(Entry('A', "BRIEF.TXT")));
  EXPECT_EQ(d.Row(11), FullRow(""));

  ASSERT_TRUE(d.Run("/Aa"));  // a new dialog starts in C:\TEXTE; A is ".."
  EXPECT_EQ(d.Answer(), "C:\\ROOT.TXT");
  EXPECT_EQ(d.Path(), "C:\\");
}

TEST_F(DownAndUp, EscOnTheSubdirectoryListRedrawsTheSameDirectory) {
  // Esc here only leaves the subdirectory list. Run stays false because the dialog goes back to
  // the files and waits on.
  EXPECT_FALSE(d.Run(std::string("\\") + Esc));
  EXPECT_EQ(d.Row(7).substr(0, 3), "C: ");
  EXPECT_EQ(d.Row(10), ListRow(Entry('A', "ROOT.TXT")));
  EXPECT_EQ(d.Row(11), FullRow(""));
  EXPECT_EQ(d.Path(), "C:\\");
}

// On the subdirectory list too an extended key is its scan code, not a
// key without meaning followed by a file letter.
TEST_F(DownAndUp, ExtendedKeyChoosesOnTheSubdirectoryList) {
  // The keys are queued on the device itself, since a string passed to Run cannot express an
  // extended key; Run("") then plays what is waiting.
  d.rig.device.Type('\\');
  d.rig.device.TypeExtended(65);  // F7 as A: ALT
  d.rig.device.Type(Esc);
  ASSERT_TRUE(d.Run(""));
  EXPECT_EQ(d.Answer(), "");
  EXPECT_EQ(d.Path(), "C:\\ALT");
}

TEST(SelectFile, SlashWithoutSubdirectoriesIsIgnored) {
  DialogRig d;
  d.AddFiles(1);
  // Were an empty list opened, it would take the 'a' as its own key and no file would be picked.
  ASSERT_TRUE(d.Run("/\\a"));
  EXPECT_EQ(d.Answer(), "C:\\F000.TXT");
}

// The dialog is left to redraw after the drive key; the header's row 7 as
// it stood when the next directory search began shows the echoed letter.
struct DriveRig : testing::Test {
  DialogRig d;
  std::vector<std::string> row7AtScan;
  void SetUp() override {
    d.memory.AddFile("C:\\C.TXT");
    d.memory.AddDrive('A', 1'000'000);
    d.memory.AddFile("A:\\BRIEF.TXT");
    d.memory.onCall = [this](MemoryDos::Call call) {
      // Records row 7 at the start of each search, while the header still shows what the drive
      // prompt left there.
      if (call == MemoryDos::Call::FindFirst) row7AtScan.push_back(d.Row(7));
    };
  }
};

TEST_F(DriveRig, ColonAsksEchoesAndChangesTheDrive) {
  EXPECT_FALSE(d.Run(":"));
  EXPECT_EQ(d.Row(7), FullRow("Laufwerk : "));
  // Drops the searches of the first dialog, so that the indexes below count from the start of the
  // second.
  row7AtScan.clear();
  ASSERT_TRUE(d.Run(":a" "a"));
  // Opening the dialog searches twice, entries 0 and 1; entry 2 is the first search after the
  // drive key. The typed 'a' is echoed as a capital.
  ASSERT_GE(row7AtScan.size(), 3u);
  EXPECT_EQ(row7AtScan[2], FullRow("Laufwerk : A"));
  EXPECT_EQ(d.Answer(), "A:\\BRIEF.TXT");
  EXPECT_EQ(d.dos.CurrentDisk(), 0);
}

struct NoChangeCase {
  const char* name;
  char key;
};

// DriveRig is a plain fixture, so the parameter comes in through WithParamInterface instead of
// TestWithParam.
class DriveKeyWithoutChange : public DriveRig, public testing::WithParamInterface<NoChangeCase> {};

TEST_P(DriveKeyWithoutChange, EchoesRedrawsAndStays) {
  EXPECT_FALSE(d.Run(std::string(":") + GetParam().key));
  ASSERT_EQ(row7AtScan.size(), 4u);  // two passes at the start, two at the redraw
  EXPECT_EQ(row7AtScan[2], FullRow(std::string("Laufwerk : ") + GetParam().key));
  EXPECT_EQ(d.Row(7).substr(0, 3), "C: ");
  EXPECT_EQ(d.Row(10), ListRow(Entry('A', "C.TXT")));
  EXPECT_EQ(d.dos.CurrentDisk(), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, DriveKeyWithoutChange,
                         testing::Values(NoChangeCase{"BeyondE", 'F'}, NoChangeCase{"MissingDrive", 'D'},
                                         NoChangeCase{"NotALetter", '1'}),
                         [](const auto& p) { return p.param.name; });

TEST_F(DriveRig, DriveThatCannotBeReadShowsEmptyListsAndNoSpace) {
  d.memory.AddDirectory("A:\\SUB");
  d.memory.SetReadable('A', false);
  // The drive change itself succeeds. SUB cannot be listed, so the slash is ignored, and the last
  // 'a' finds no file; the dialog is still waiting when the keys end.
  EXPECT_FALSE(d.Run(":a/a"));
  EXPECT_EQ(d.Row(7), FullRow("A:" + std::string(47, ' ') + "Frei      0 kByte"));
  EXPECT_EQ(Rows(d, 10, 22), BlankRows(13));
  d.memory.SetReadable('A', true);
  ASSERT_TRUE(d.Run(":ca"));
  EXPECT_EQ(d.Answer(), "C:\\C.TXT");
}

// Cursor and function keys come as 0 and a scan code; the scan code acts.
struct ExtendedCase {
  const char* name;
  std::uint8_t scanCode;
  std::string picked;
};

class ExtendedKey : public testing::TestWithParam<ExtendedCase> {};

TEST_P(ExtendedKey, ActsAsTheLetterOfItsScanCode) {
  DialogRig d;
  // A full page, so that any letter a scan code stands for has a file to pick.
  d.AddFiles(26);
  d.rig.device.TypeExtended(GetParam().scanCode);
  ASSERT_TRUE(d.Run(""));
  EXPECT_EQ(d.Answer(), "C:\\" + GetParam().picked);
}

// The scan code is read as a character: 72 is 'H', the eighth letter, and picks F007; 80 is 'P',
// the sixteenth, and picks F015.
INSTANTIATE_TEST_SUITE_P(Table, ExtendedKey,
                         testing::Values(ExtendedCase{"Up", 72, "F007.TXT"}, ExtendedCase{"Down", 80, "F015.TXT"},
                                         ExtendedCase{"F7", 65, "F000.TXT"}),
                         [](const auto& p) { return p.param.name; });

// A change of directory that fails leaves the dialog in the directory that
// is really current, under its own name, so a pick names an existing file.
TEST(SelectFile, FailedChangeOfDirectoryKeepsThePath) {
  DialogRig d;
  d.memory.AddFile("C:\\ROOT.TXT");
  d.memory.AddDirectory("C:\\TEXTE");
  // Only the next change fails. The first 'a' chooses TEXTE and is refused; the second must then
  // pick from the root's files.
  d.memory.FailNext(MemoryDos::Call::ChangeDirectory, MemoryDos::NotReady);
  ASSERT_TRUE(d.Run("\\aa"));
  EXPECT_EQ(d.Answer(), "C:\\ROOT.TXT");
  EXPECT_EQ(d.Path(), "C:\\");
}

// A path that would not fit the dialog's 55 characters is not entered; one
// that fits is, and from 50 characters on the free space covers its end.
TEST(SelectFile, SubdirectoryBeyondThePathCapacityIsNotEntered) {
  const std::string deep = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";  // 47 characters
  DialogRig d;
  d.memory.AddDirectory(deep + "\\FFFFFFFF");
  d.memory.AddDirectory(deep + "\\GG");
  d.memory.AddFile(deep + "\\HERE.TXT");
  d.memory.AddFile(deep + "\\GG\\DEEP.TXT");
  ASSERT_EQ(d.dos.ChangeDirectory(deep), 0);
  EXPECT_FALSE(d.Run("\\b"));  // FFFFFFFF: 56 characters
  EXPECT_EQ(d.Path(), deep);
  // The two blanks after the 47 characters show that nothing of the refused name was left in the
  // header.
  EXPECT_EQ(d.Row(7).substr(0, 49), deep + "  ");
  EXPECT_EQ(d.Row(10), ListRow(Entry('A', "HERE.TXT")));
  // The refused directory stays listed as B, after "..", so GG is C. Its path has 47 + 3 = 50
  // characters and fits.
  ASSERT_TRUE(d.Run("\\ca"));
  EXPECT_EQ(d.Path(), deep + "\\GG");
  EXPECT_EQ(d.Answer(), deep + "\\GG\\DEEP.TXT");
  // "Frei" starts at column 50 and overwrites the last G. Only the display is cut: the answer
  // above carries the whole path.
  EXPECT_EQ(d.Row(7).substr(0, 66), deep + "\\G" + "Frei  97656 kByte");
}

}  // namespace
