/*
 * Checks which entries of the current directory a scan lists, how many it keeps and in what order,
 * on a directory tree held in memory. Most scan tests fill the tree, change directory if needed,
 * scan, and compare the listing as plain name vectors. Files and subdirectories come from separate
 * passes with limits of their own, and only the files are sorted. Both lists are bounded by the
 * index of their last entry, so -1 means empty. The sort is also tested by itself on given names.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filedialog/ScanDirectory.h"
#include "tests/fakes/MemoryDos.h"

namespace {

using filedialog::DirectoryListing;
using fakes::MemoryDos;
using Names = std::vector<std::string>;

// The last index is inclusive, hence <=; at -1 the loop does not run and the result is empty.
Names Files(const DirectoryListing& listing) {
  Names names;
  for (int i = 0; i <= listing.lastFile; ++i) names.emplace_back(listing.files[i].View());
  return names;
}
Names Subdirs(const DirectoryListing& listing) {
  Names names;
  for (int i = 0; i <= listing.lastSubdir; ++i) names.emplace_back(listing.subdirs[i].View());
  return names;
}
// The longest name made here, C:\DIR00\SUB29, has 14 characters and fits with its terminator.
// snprintf would silently cut anything over 15.
std::string Numbered(const char* format, int n) {
  char name[16];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// The listing outlives a single scan, so a second Scan shows whether the results of the first are
// really replaced.
struct ScanRig {
  MemoryDos memory;
  platform::DosServices& dos = memory;
  DirectoryListing listing;

  void Scan() { filedialog::ScanDirectory(dos, listing); }
};

TEST(ScanDirectory, EmptyRootHasNeitherList) {
  ScanRig r;
  r.listing.lastFile = 7;  // whatever an earlier scan left
  r.listing.lastSubdir = 7;
  r.Scan();
  EXPECT_EQ(r.listing.lastFile, -1);
  EXPECT_EQ(r.listing.lastSubdir, -1);
}

TEST(ScanDirectory, EmptySubdirectoryListsOnlyTheParent) {
  ScanRig r;
  r.memory.AddDirectory("C:\\LEER");
  ASSERT_EQ(r.dos.ChangeDirectory("C:\\LEER"), 0);
  r.Scan();
  EXPECT_EQ(r.listing.lastFile, -1);
  EXPECT_EQ(Subdirs(r.listing), Names{".."});
}

// Plain files need hidden, system and directory bits clear; a subdirectory
// is listed only when its attribute byte is exactly 16.
TEST(ScanDirectory, AttributesDecideWhatIsListed) {
  ScanRig r;
  r.memory.AddFile("C:\\TEXTE\\ZZ.TXT");
  r.memory.AddFile("C:\\TEXTE\\FIXED.TXT", {}, platform::AttributeReadOnly);
  r.memory.AddFile("C:\\TEXTE\\PLAIN", {}, 0);
  r.memory.AddFile("C:\\TEXTE\\HIDDEN.TXT", {}, platform::AttributeHidden);
  r.memory.AddFile("C:\\TEXTE\\IO.SYS", {}, platform::AttributeSystem | platform::AttributeReadOnly);
  r.memory.AddFile("C:\\TEXTE\\LABEL", {}, platform::AttributeVolume);
  r.memory.AddDirectory("C:\\TEXTE\\SUB2");
  // The directory bit 16 together with one other bit: hidden 2, system 4, read-only 1 and archive
  // 32. Each makes the byte differ from 16 and keeps the directory off the list.
  r.memory.AddDirectory("C:\\TEXTE\\SECRET", 0x12);
  r.memory.AddDirectory("C:\\TEXTE\\SYSDIR", 0x14);
  r.memory.AddDirectory("C:\\TEXTE\\LOCKED", 0x11);
  r.memory.AddDirectory("C:\\TEXTE\\ARCHIV", 0x30);
  r.memory.AddDirectory("C:\\TEXTE\\SUB1");
  ASSERT_EQ(r.dos.ChangeDirectory("C:\\TEXTE"), 0);
  r.Scan();
  // Read-only does not hide a file, though it does hide a directory.
  EXPECT_EQ(Files(r.listing), (Names{"FIXED.TXT", "PLAIN", "ZZ.TXT"}));
  EXPECT_EQ(Subdirs(r.listing), (Names{"..", "SUB2", "SUB1"}));  // directory order, not sorted
}

// The files are added from F199 down to F000, so the first 151 found are F199 to F049. Sorting
// before cutting would have kept F000 to F150 instead.
TEST(ScanDirectory, KeepsTheFirst151FilesInSearchOrderThenSorts) {
  ScanRig r;
  for (int i = 199; i >= 0; --i) r.memory.AddFile(Numbered("C:\\F%03d.TXT", i));
  r.Scan();
  ASSERT_EQ(r.listing.lastFile, 150);
  Names expect;
  for (int i = 49; i <= 199; ++i) expect.push_back(Numbered("F%03d.TXT", i));
  EXPECT_EQ(Files(r.listing), expect);
}

// The root has no parent entry, so DIR00 to DIR25 fill all 26 places. In DIR00 the parent takes
// the first place and only SUB00 to SUB24 fit after it.
TEST(ScanDirectory, KeepsTheFirst26Subdirectories) {
  ScanRig r;
  for (int i = 0; i < 30; ++i) r.memory.AddDirectory(Numbered("C:\\DIR%02d", i));
  r.Scan();
  ASSERT_EQ(r.listing.lastSubdir, 25);
  EXPECT_EQ(r.listing.subdirs[25], "DIR25");
  for (int i = 0; i < 30; ++i) r.memory.AddDirectory(Numbered("C:\\DIR00\\SUB%02d", i));
  ASSERT_EQ(r.dos.ChangeDirectory("DIR00"), 0);
  r.Scan();
  ASSERT_EQ(r.listing.lastSubdir, 25);
  EXPECT_EQ(r.listing.subdirs[0], "..");
  EXPECT_EQ(r.listing.subdirs[25], "SUB24");
}

// The first scan fills both lists, so the second must clear them and not just leave them alone
// when the search fails.
TEST(ScanDirectory, DriveThatCannotBeReadGivesEmptyLists) {
  ScanRig r;
  r.memory.AddFile("C:\\A.TXT");
  r.memory.AddDirectory("C:\\SUB");
  r.Scan();
  r.memory.SetReadable('C', false);
  r.Scan();
  EXPECT_EQ(r.listing.lastFile, -1);
  EXPECT_EQ(r.listing.lastSubdir, -1);
}

TEST(ScanDirectory, FailingSearchEndsOnlyItsPass) {
  ScanRig r;
  for (const char* name : {"C:\\B.TXT", "C:\\A.TXT", "C:\\C.TXT"}) r.memory.AddFile(name);
  r.memory.AddDirectory("C:\\SUB");
  // The file pass gets B.TXT from its first search call and then fails, so A.TXT and C.TXT are
  // lost. The subdirectory pass starts a search of its own and still finds SUB.
  r.memory.FailNext(MemoryDos::Call::FindNext, MemoryDos::NotReady);
  r.Scan();
  EXPECT_EQ(Files(r.listing), Names{"B.TXT"});
  EXPECT_EQ(Subdirs(r.listing), Names{"SUB"});
}

struct SortCase {
  const char* name;
  Names given;
  Names sorted;
};

class SortFileNames : public testing::TestWithParam<SortCase> {};

TEST_P(SortFileNames, OrdersByUnsignedBytesShorterFirst) {
  filedialog::FileList files;
  for (std::size_t i = 0; i < GetParam().given.size(); ++i) files[i].Assign(GetParam().given[i]);
  // The sort takes the index of the last name, not the count.
  filedialog::SortFileNames(files, static_cast<int>(GetParam().given.size()) - 1);
  Names result;
  for (std::size_t i = 0; i < GetParam().given.size(); ++i) result.emplace_back(files[i].View());
  EXPECT_EQ(result, GetParam().sorted);
}

// 0x81 must sort after the ASCII letters; as a signed char it would be negative and come first.
// Its literal is split because B and E are hex digits and would otherwise be read as part of the
// escape.
INSTANTIATE_TEST_SUITE_P(
    Table, SortFileNames,
    testing::Values(SortCase{"PrefixFirst", {"B", "A.TXT", "A"}, {"A", "A.TXT", "B"}},
                    SortCase{"DotBeforeLetters", {"ABC.TXT", "AB.TXT"}, {"AB.TXT", "ABC.TXT"}},
                    SortCase{"ByteOrder", {"_X", "Z", "\x81" "BER", "A", "1", "9"}, {"1", "9", "A", "Z", "_X", "\x81" "BER"}},
                    SortCase{"NoCaseFolding", {"b", "B", "a"}, {"B", "a", "b"}},
                    SortCase{"EqualNamesStay", {"X", "A", "X", "A"}, {"A", "A", "X", "X"}},
                    SortCase{"OneEntry", {"Z"}, {"Z"}},
                    SortCase{"Descending", {"E", "D", "C", "B", "A"}, {"A", "B", "C", "D", "E"}}),
    [](const auto& p) { return p.param.name; });

// 0 stands for a single entry and -1 for the empty list a scan can leave. The two names are out of
// order on purpose, so any swap would show.
TEST(SortFileNames, LastBelowOneLeavesTheList) {
  filedialog::FileList files;
  files[0].Assign("B");
  files[1].Assign("A");
  filedialog::SortFileNames(files, 0);
  filedialog::SortFileNames(files, -1);
  EXPECT_EQ(files[0], "B");
  EXPECT_EQ(files[1], "A");
}

}  // namespace
