// The scan on real directory trees through the host's DOS layer: the limits
// and attribute rules hold for what a user's disk really holds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

#include "filedialog/ScanDirectory.h"
#include "platform/linux/LinuxDos.h"
#include "terminal/ConsoleStreamAdapter.h"
#include "tests/fakes/TerminalRig.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty host directory as drive C, filled with real files and directories and
// then read through Scan.
class RealTree : public testing::Test {
 protected:
  RealTree() {
    char pattern[] = "/tmp/zebscan-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  ~RealTree() override { fs::remove_all(root_); }

  // Each call builds a new DOS layer that starts in the root, so no current directory carries over
  // from one scan to the next. A name that is given is entered first.
  filedialog::DirectoryListing Scan(const std::string& directory = "") {
    platform::linux_host::DosDrives::Roots roots;
    roots[2] = root_.string();
    platform::linux_host::LinuxDos dos(roots, root_.string(), console_, nullptr);
    if (!directory.empty()) {
      EXPECT_EQ(dos.ChangeDirectory(directory), 0);
    }
    filedialog::DirectoryListing listing;
    filedialog::ScanDirectory(dos, listing);
    return listing;
  }
  void Touch(const fs::path& name) { std::ofstream(root_ / name) << "x"; }

  fs::path root_;
  // console_ binds to this rig's console, so the rig must be declared before it.
  fakes::TerminalRig rig_;
  terminal::ConsoleStreamAdapter console_{rig_.console};
};

TEST_F(RealTree, EmptyRootHasNeitherFilesNorDotEntries) {
  filedialog::DirectoryListing listing = Scan();
  EXPECT_EQ(listing.lastFile, -1);
  EXPECT_EQ(listing.lastSubdir, -1);
}

// The parent entry is listed as a way back, while the directory's own dot entry is not.
TEST_F(RealTree, EmptySubdirectoryListsOnlyTheParent) {
  fs::create_directory(root_ / "leer");
  filedialog::DirectoryListing listing = Scan("LEER");
  EXPECT_EQ(listing.lastFile, -1);
  ASSERT_EQ(listing.lastSubdir, 0);
  EXPECT_EQ(listing.subdirs[0], "..");
}

// The host may return names in any order, so the test cannot say which 151 files are kept. It
// checks only their number, their order and that each one exists.
TEST_F(RealTree, TwoHundredFilesKeep151SortedAndThirtyDirectoriesKeep26) {
  std::set<std::string> all;
  for (int i = 0; i < 200; ++i) {
    // 37 and 200 share no factor, so the remainders run through 0 to 199 once each, giving 200
    // different names in a mixed order.
    std::string name = "F" + std::to_string(1000 + (i * 37) % 200) + ".TXT";
    Touch(name);
    all.insert(name);
  }
  for (int i = 0; i < 30; ++i) fs::create_directory(root_ / ("D" + std::to_string(i)));
  filedialog::DirectoryListing listing = Scan();
  ASSERT_EQ(listing.lastFile, 150);
  EXPECT_EQ(listing.lastSubdir, 25);
  // Strictly less also rules out a name listed twice.
  for (int i = 0; i < 150; ++i) EXPECT_LT(listing.files[i].View(), listing.files[i + 1].View());
  for (int i = 0; i <= 150; ++i) EXPECT_TRUE(all.count(std::string(listing.files[i].View()))) << i;
}

TEST_F(RealTree, DotNamesAreHiddenReadOnlyFilesListedLongNamesAliased) {
  Touch(".versteckt");
  Touch("nur.txt");
  fs::permissions(root_ / "nur.txt", fs::perms::owner_read);
  Touch("ein langer name.text");
  fs::create_directory(root_ / ".git");
  filedialog::DirectoryListing listing = Scan();
  ASSERT_EQ(listing.lastFile, 1);
  // The alias drops the spaces, keeps six letters before ~1 and cuts the extension to three.
  EXPECT_EQ(listing.files[0], "EINLAN~1.TEX");
  EXPECT_EQ(listing.files[1], "NUR.TXT");
  EXPECT_EQ(listing.lastSubdir, -1);
}

}  // namespace
