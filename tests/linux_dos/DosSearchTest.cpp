/*
 * Runs DOS-style FindFirst/FindNext searches against real host directories and compares the names
 * and attribute bytes that come back. The fixture fills drive C with files and directories that
 * each need their own treatment, and individual tests add more on C or D. List turns a whole
 * search into a vector, so most tests compare complete listings. Those are sorted first, except
 * where the order itself is under test.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "DosFixture.h"
#include "platform/linux/ConfinedPath.h"

namespace dostest {
namespace {

using Listing = std::vector<std::pair<std::string, int>>;

Listing List(LinuxDos& d, std::string_view pattern, std::uint8_t attributes) {
  Listing found;
  platform::FindRecord entry;
  std::uint8_t error = d.FindFirst(pattern, attributes, entry);
  for (; error == 0; error = d.FindNext(entry)) found.emplace_back(std::string(entry.name.View()), entry.attribute);
  // A search has to end with 18, the DOS code for no more files. Any other code fails the test
  // here, even though the entries found so far are still returned.
  EXPECT_EQ(error, 18);
  return found;
}

class DosSearchTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    WriteHostFile(driveC / "brief.txt", "12345");
    WriteHostFile(driveC / ".versteckt", "");
    WriteHostFile(driveC / "nurlesen.txt", "");
    fs::permissions(driveC / "nurlesen.txt", fs::perms::owner_read);
    fs::create_directories(driveC / "texte");
    fs::create_directories(driveC / ".git");
    fs::permissions(driveC / "texte", fs::perms::owner_read | fs::perms::owner_exec);  // read-only directory
    // A fifo is neither a plain file nor a directory. The exact listings below leave it out, so a
    // search has to skip it.
    ASSERT_EQ(::mkfifo((driveC / "rohr").c_str(), 0600), 0);
  }
};

TEST_F(DosSearchTest, AttributeZeroListsPlainFilesOnly) {
  Listing files = List(Dos(), "*.*", 0);
  std::sort(files.begin(), files.end());
  // The attributes are DOS bits: 0x20 is archive and 0x01 is read-only, so the file without write
  // permission shows 0x21.
  EXPECT_EQ(files, (Listing{{"BRIEF.TXT", 0x20}, {"NURLESEN.TXT", 0x21}}));
}

TEST_F(DosSearchTest, AttributeSixteenAddsDirectoriesAsExactlySixteen) {
  Listing entries = List(Dos(), "*.*", 16);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (Listing{{"BRIEF.TXT", 0x20}, {"NURLESEN.TXT", 0x21}, {"TEXTE", 16}}));
  // 0x12 asks for directories (0x10) and hidden entries (0x02) together.
  Listing hidden = List(*dos, "*.*", 0x12);
  std::sort(hidden.begin(), hidden.end());
  EXPECT_EQ(hidden[0], (std::pair<std::string, int>{"BRIEF.TXT", 0x20}));
  // The leading dot makes an entry hidden and is dropped from the short name. ".git" becomes GIT~1
  // with 0x10 + 0x02, and ".versteckt" keeps six letters as VERSTE~1 with 0x20 + 0x02.
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), std::pair<std::string, int>{"GIT~1", 0x12}), hidden.end());
  EXPECT_NE(std::find(hidden.begin(), hidden.end(), std::pair<std::string, int>{"VERSTE~1", 0x22}), hidden.end());
}

TEST_F(DosSearchTest, SubdirectoriesStartWithDotAndDotDotInHostOrder) {
  fs::create_directories(driveD / "sub");
  for (const char* name : {"d.txt", "b.txt", "a.txt", "c.txt"}) WriteHostFile(driveD / "sub" / name, name);
  fs::create_directories(driveD / "sub" / "inner");
  LinuxDos& d = Dos();
  Listing entries = List(d, "D:\\SUB\\*.*", 16);
  platform::linux_host::UniqueFd dir(::open((driveD / "sub").c_str(), O_RDONLY | O_DIRECTORY));
  std::vector<std::string> host;
  ASSERT_EQ(platform::linux_host::ListDirectory(dir.Get(), host), 0);
  // The host list holds the four files and "inner" without dot entries, so the search must return
  // 5 + 2 = 7.
  ASSERT_EQ(entries.size(), host.size() + 2);
  EXPECT_EQ(entries[0], (std::pair<std::string, int>{".", 16}));
  EXPECT_EQ(entries[1], (std::pair<std::string, int>{"..", 16}));
  for (std::size_t i = 0; i < host.size(); ++i) {
    std::string upper = host[i];
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(entries[i + 2].first, upper);
  }
  EXPECT_EQ(List(d, "D:\\*.*", 16), (Listing{{"SUB", 16}}));
  EXPECT_EQ(List(d, "D:\\SUB\\*.*", 0).size(), 4u);
}

TEST_F(DosSearchTest, SearchRecordsAndFailures) {
  LinuxDos& d = Dos();
  platform::FindRecord entry;
  ASSERT_EQ(d.FindFirst("BRIEF.*", 0, entry), 0);
  EXPECT_EQ(entry.size, 5u);
  EXPECT_EQ(d.FindNext(entry), 18);
  // Asking again after the end must repeat 18 rather than restart the search.
  EXPECT_EQ(d.FindNext(entry), 18);
  EXPECT_EQ(d.FindFirst("*.DOC", 0, entry), 18);
  // 3 is the DOS code for path not found, as distinct from 18 for an existing directory without a
  // match.
  EXPECT_EQ(d.FindFirst("FEHLT\\*.*", 0, entry), 3);
  EXPECT_EQ(d.FindFirst("F:\\*.*", 0, entry), 3);
  EXPECT_EQ(d.FindFirst("D:\\*.*", 16, entry), 18);  // an empty root: no "." or ".."
  // "." and ".." count as directories, so this empty subdirectory yields nothing for attribute 0
  // but starts with "." for 16.
  EXPECT_EQ(d.FindFirst("TEXTE\\*.*", 0, entry), 18);
  EXPECT_EQ(d.FindFirst("TEXTE\\*.*", 16, entry), 0);
  EXPECT_EQ(entry.name.View(), ".");
  EXPECT_EQ(d.FindFirst("*.*", 8, entry), 18);  // no volume labels
}

TEST_F(DosSearchTest, DirectoriesThatCannotBeEnteredAreHidden) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind a privileged user";
  fs::create_directories(driveC / "zu");
  fs::permissions(driveC / "zu", fs::perms::none);
  Listing entries = List(Dos(), "*.*", 16);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.first == "ZU"; }), 0);
}

}  // namespace
}  // namespace dostest
