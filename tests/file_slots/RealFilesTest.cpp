// The file commands through the dispatcher on the host's DOS layer, on real
// files in a temporary drive: what the remote system sees of real disks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "platform/linux/LinuxDos.h"
#include "terminal/ConsoleStreamAdapter.h"
#include "tests/fakes/FaultyDos.h"
#include "tests/file_slots/FileSlotRig.h"

namespace {

namespace fs = std::filesystem;
using fakes::FileSlotRig;
using fakes::Pattern;

// Gives each test a fresh host directory that the DOS layer serves as drive C, with the
// subdirectory texte already in it. A test places host files with Put, then runs slot commands
// through a FileSlotRig on Dos(), and looks at the host side again with Bytes or std::filesystem.
class RealDrive : public testing::Test {
 protected:
  RealDrive() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zebslots-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directory(root_ / "texte");
  }
  ~RealDrive() override {
    // Some tests make a sibling directory beside the root, which removing the root would not
    // reach. The error_code overload keeps a failure here from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_.parent_path() / (root_.filename().string() + "-draussen"), ignored);
    fs::remove_all(root_);
  }

  // Builds the DOS layer on the first call and returns the same one afterwards, so its state, such
  // as the current directory, lasts for the whole test. The reference is good as long as the
  // fixture lives.
  platform::linux_host::LinuxDos& Dos() {
    if (!dos_) {
      platform::linux_host::DosDrives::Roots roots;
      // Roots are indexed by drive number from A = 0, so 2 is C.
      roots[2] = root_.string();
      dos_.emplace(roots, root_.string(), console_, nullptr);
    }
    return *dos_;
  }
  // The name is a host path below the root, and its directory must exist, since a stream that
  // fails to open is not reported. The temporary stream closes at the end of the statement, so the
  // bytes are in the file when Put returns.
  void Put(const fs::path& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(root_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
  }
  // A missing file gives an empty vector, just as an empty file does.
  std::vector<std::uint8_t> Bytes(const fs::path& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path root_;
  // Order matters for the members from here on: console_ binds to the rig's console and dos_ is
  // handed console_, so each must be built after, and destroyed before, the one it uses.
  fakes::TerminalRig consoleRig_;
  terminal::ConsoleStreamAdapter console_{consoleRig_.console};
  std::optional<platform::linux_host::LinuxDos> dos_;
};

// 700 bytes are one full block and 188 bytes more. Block 1 is therefore a short read with status
// 100, and block 2 starts at 1024, past the end, and gives only zeros with the same status.
TEST_F(RealDrive, SevenHundredByteFileReadsAsFullBlockThenRestThenNothing) {
  const std::vector<std::uint8_t> text = Pattern(700);
  Put("texte/brief.txt", text);
  FileSlotRig f(&Dos());
  ASSERT_EQ(f.Open(3, "c:texte\\BRIEF.TXT"), 0);
  EXPECT_EQ(f.Read(3, 0), std::vector<std::uint8_t>(text.begin(), text.begin() + 512));
  EXPECT_EQ(f.Status(), 0);
  std::vector<std::uint8_t> rest(text.begin() + 512, text.end());
  // The 188 bytes left are padded with 324 zeros, because a reply is a whole block even when the
  // file ends inside it.
  rest.resize(512, 0);
  EXPECT_EQ(f.Read(3, 1), rest);
  EXPECT_EQ(f.Status(), 100);
  EXPECT_EQ(f.Read(3, 2), std::vector<std::uint8_t>(512, 0));
  EXPECT_EQ(f.Status(), 100);
}

// Block 3 covers bytes 1536 to 2047, so the file grows to 2048. Block 0x2000 starts at 8192 * 512
// = 4194304, which would wrap to 0 in 16-bit arithmetic, and 0xFFFF has to count as 65535 and not
// as -1.
TEST_F(RealDrive, BlocksLandAtBlockTimes512) {
  FileSlotRig f(&Dos());
  ASSERT_EQ(f.Create(0, "LEER.DAT"), 0);
  EXPECT_EQ(f.Write(0, 3, Pattern(512, 9)), 0);
  EXPECT_EQ(fs::file_size(root_ / "LEER.DAT"), 2048u);
  EXPECT_EQ(f.Write(0, 0x2000, Pattern(512, 5)), 0);
  EXPECT_EQ(fs::file_size(root_ / "LEER.DAT"), 4194304u + 512u);
  EXPECT_EQ(f.Write(0, 0xFFFF, Pattern(512, 4)), 0);
  EXPECT_EQ(fs::file_size(root_ / "LEER.DAT"), 33553920u + 512u);
  EXPECT_EQ(f.Read(0, 0xFFFF), Pattern(512, 4));
  // Block 2 was never written but lies inside the file, so it reads as zeros with status 0 and not
  // as a short read.
  EXPECT_EQ(f.Read(0, 2), std::vector<std::uint8_t>(512, 0));
  EXPECT_EQ(f.Status(), 0);
}

// The slot passes on the DOS codes: 2 for a missing file, 3 for a missing directory, 5 for access
// denied. A file that may only be read already fails at the open, and so does a directory.
TEST_F(RealDrive, OpenAndCreateReportDosErrors) {
  Put("texte/nur.txt", Pattern(10));
  fs::permissions(root_ / "texte" / "nur.txt", fs::perms::owner_read | fs::perms::group_read);
  FileSlotRig f(&Dos());
  EXPECT_EQ(f.Open(1, "FEHLT.TXT"), 2);
  EXPECT_EQ(f.Open(1, "KEINER\\FEHLT.TXT"), 3);
  EXPECT_EQ(f.Open(1, "TEXTE\\NUR.TXT"), 5);
  EXPECT_EQ(f.Create(1, "TEXTE\\NUR.TXT"), 5);
  EXPECT_EQ(f.Open(1, "TEXTE"), 5);
  // The refused create must not have emptied the file before it failed.
  EXPECT_EQ(Bytes("texte/nur.txt"), Pattern(10));
  // None of the failed calls may leave slot 1 open; 103 is the answer for a slot without a file.
  EXPECT_EQ(f.Close(1), 103);
}

TEST_F(RealDrive, CreateEmptiesAndNameIsCutTo79) {
  Put("texte/alt.txt", Pattern(3000));
  FileSlotRig f(&Dos());
  EXPECT_EQ(f.Create(2, "TEXTE\\ALT.TXT"), 0);
  EXPECT_EQ(f.Close(2), 0);
  EXPECT_EQ(fs::file_size(root_ / "texte" / "alt.txt"), 0u);
  // 6 + 73 + 21 = 100 characters. Cut to 79, the name keeps the directory and all 73 N's and loses
  // every X, so the file must turn up under the N's alone.
  std::string name = "TEXTE\\" + std::string(73, 'N') + std::string(21, 'X');
  EXPECT_EQ(f.Create(2, name), 0);
  EXPECT_TRUE(fs::exists(root_ / "texte" / std::string(73, 'N')));
  EXPECT_EQ(f.Close(2), 0);
  EXPECT_EQ(f.Close(2), 103);
}

// Both directories hold a BRIEF.TXT. After the change of directory the bare name would lead to the
// one in TEXTE, so an erase that merely used the name again would delete the wrong file. The
// second erase gives 103 because the first one also freed the slot.
TEST_F(RealDrive, EraseDeletesTheOpenedFileEvenAfterTheDirectoryChanged) {
  Put("brief.txt", Pattern(5));
  Put("texte/brief.txt", Pattern(6));
  FileSlotRig f(&Dos());
  ASSERT_EQ(f.Open(4, "BRIEF.TXT"), 0);
  ASSERT_EQ(f.dos.ChangeDirectory("TEXTE"), 0);
  EXPECT_EQ(f.Erase(4), 0);
  EXPECT_FALSE(fs::exists(root_ / "brief.txt"));
  EXPECT_TRUE(fs::exists(root_ / "texte" / "brief.txt"));
  EXPECT_EQ(f.Erase(4), 103);
  EXPECT_TRUE(fs::exists(root_ / "texte" / "brief.txt"));
}

TEST_F(RealDrive, HostileNamesReachNothingOutsideTheDrive) {
  // The suffix is the one the fixture's destructor removes, so the directory goes away even when
  // the test ends early.
  fs::path outside = root_.parent_path() / (root_.filename().string() + "-draussen");
  fs::create_directory(outside);
  std::ofstream(outside / "geheim.txt") << "geheim";
  fs::create_symlink(outside, root_ / "hinaus");
  FileSlotRig f(&Dos());
  const std::string relative = "..\\" + outside.filename().string() + "\\GEHEIM.TXT";
  // Four ways out: up and over to the sibling, through a link inside the drive, by an absolute
  // host path, and by more parent steps than the drive has levels.
  for (const std::string& name : {relative, std::string("HINAUS\\GEHEIM.TXT"), (outside / "geheim.txt").string(),
                                  std::string("C:\\..\\..\\..\\..\\etc\\passwd")}) {
    EXPECT_NE(f.Open(5, name), 0) << name;
    // The bytes do not matter here. The read runs on a slot whose open has just failed, and the
    // slot must still count as closed for the erase below.
    f.Read(5, 0);
    EXPECT_NE(f.Create(5, name), 0) << name;
    EXPECT_EQ(f.Erase(5), 103) << name;
  }
  std::ifstream in(outside / "geheim.txt");
  // A deleted or emptied file would read as an empty string, so this one comparison covers both as
  // well as changed contents.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "geheim");
  fs::remove_all(outside);
}

TEST_F(RealDrive, DiskFullKeepsTheFittingPartAndReports101) {
  // The wrapper passes calls on to the real drive but lets the first write store just 200 of its
  // 512 bytes, as a disk filling up would. Those 200 bytes stay in the file.
  fakes::FaultyDos faulty(Dos());
  faulty.ShortWriteOn(1, 200);
  FileSlotRig f(&faulty);
  const std::vector<std::uint8_t> block = Pattern(512);
  ASSERT_EQ(f.Create(0, "VOLL.DAT"), 0);
  EXPECT_EQ(f.Write(0, 0, block), 101);
  EXPECT_EQ(f.Close(0), 0);
  EXPECT_EQ(Bytes("VOLL.DAT"), std::vector<std::uint8_t>(block.begin(), block.begin() + 200));
}

}  // namespace

// What the host or the dialog changed between the open and the erase. An
// erase deletes the file the slot opened, while its name still leads to it,
// and nothing else; where the file is gone or replaced nothing is deleted.
struct EraseCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> files;  // host files before the open (directories made as needed)
  const char* opened;              // the name the remote system opens; null: the slot is never opened
  std::function<void(const fs::path& root, platform::DosServices& dos)> meanwhile;
  // More than one status is allowed where the refusal may come as file not found or as access
  // denied.
  std::vector<std::uint8_t> statuses;  // the erase's status: one of these
  std::vector<std::string> gone;       // host paths the erase deleted
  // Since contents are a file's first name, a pair with two different names shows that a renamed
  // file survived.
  std::vector<std::pair<std::string, std::string>> kept;  // host paths still there, with their contents
};

void PrintTo(const EraseCase& c, std::ostream* out) { *out << c.name; }

// RealDrive is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class EraseAfter : public RealDrive, public testing::WithParamInterface<EraseCase> {};

TEST_P(EraseAfter, DeletesTheOpenedFileOrNothing) {
  const EraseCase& c = GetParam();
  for (const std::string& file : c.files) {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << file;  // a file's contents are its first name
  }
  FileSlotRig f(&Dos());
  if (c.opened != nullptr) {
    ASSERT_EQ(f.Open(6, c.opened), 0) << c.opened;
  }
  // A case given nullptr holds an empty function, and calling that would throw.
  if (c.meanwhile) c.meanwhile(root_, f.dos);
  // The erase itself happens here, exactly once, inside the matcher's argument.
  EXPECT_THAT(c.statuses, testing::Contains(f.Erase(6)));
  // symlink_status looks at the entry itself, so a dangling link left behind would still count as
  // present.
  for (const std::string& file : c.gone) EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / file))) << file;
  for (const auto& [file, contents] : c.kept) {
    std::ifstream in(root_ / file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), contents) << file;
  }
}

// With separators and the file name, the two long names make 130 + 1 + 130 + 6 = 267 characters
// below the root. Deep is built from them and must stay defined after them.
const std::string LongD(130, 'd');
const std::string LongE(130, 'e');
const std::string Report = "\xe6\x8a\xa5\xe5\x91\x8a.txt";  // no CP437 form: alias __~1.TXT while alone
const std::string OneTwo = "\xe4\xb8\x80\xe4\xba\x8c.txt";  // sorts before it and takes that alias
const std::string Deep = LongD + "/" + LongE + "/f.txt";  // its host path is longer than a DOS name can be

// Status 0 goes with a deletion by the erase, 2 with a name that no longer leads to the opened
// file, and 103 with a slot never opened. The device name opens, but its erase is refused with 5
// and the host file nul stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, EraseAfter,
    testing::Values(
        EraseCase{"Unchanged", {"report.txt", "other.txt"}, "REPORT.TXT", nullptr, {0}, {"report.txt"},
                  {{"other.txt", "other.txt"}}},
        EraseCase{"HostRename", {"report.txt"}, "REPORT.TXT",
                  [](const fs::path& root, platform::DosServices&) {
                    fs::rename(root / "report.txt", root / "report.bak");
                  },
                  {2}, {"report.txt"}, {{"report.bak", "report.txt"}}},
        EraseCase{"HostReplace", {"report.txt"}, "REPORT.TXT",
                  [](const fs::path& root, platform::DosServices&) {
                    // Renaming first makes the new report.txt a different file under the old name.
                    // Writing to it directly would only have changed the contents of the file the
                    // slot opened.
                    fs::rename(root / "report.txt", root / "report.bak");
                    std::ofstream(root / "report.txt") << "neu";
                  },
                  {2}, {}, {{"report.txt", "neu"}, {"report.bak", "report.txt"}}},
        EraseCase{"AliasShift", {Report}, "__~1.TXT",
                  [](const fs::path& root, platform::DosServices&) { std::ofstream(root / OneTwo) << OneTwo; },
                  {0}, {Report}, {{OneTwo, OneTwo}}},
        EraseCase{"DialogChangedDirectory", {"f.txt", "sub/f.txt"}, "F.TXT",
                  [](const fs::path&, platform::DosServices& dos) { ASSERT_EQ(dos.ChangeDirectory("SUB"), 0); },
                  {0}, {"f.txt"}, {{"sub/f.txt", "sub/f.txt"}}},
        EraseCase{"DeepPathAfterTheDialogMoved", {Deep, "sub/" + Deep}, "DDDDDD~1\\EEEEEE~1\\F.TXT",
                  [](const fs::path&, platform::DosServices& dos) { ASSERT_EQ(dos.ChangeDirectory("SUB"), 0); },
                  {0}, {Deep}, {{"sub/" + Deep, "sub/" + Deep}}},
        EraseCase{"DeviceName", {"nul", "other.txt"}, "NUL", nullptr, {5}, {},
                  {{"nul", "nul"}, {"other.txt", "other.txt"}}},
        EraseCase{"NeverOpened", {"report.txt"}, nullptr, nullptr, {103}, {}, {{"report.txt", "report.txt"}}},
        EraseCase{"HostDeleted", {"report.txt", "other.txt"}, "REPORT.TXT",
                  [](const fs::path& root, platform::DosServices&) { fs::remove(root / "report.txt"); }, {2}, {},
                  {{"other.txt", "other.txt"}}},
        // The directory moved out of the drive and a link to it in its place:
        // the same file, but no longer beneath the root.
        EraseCase{"DirectoryReplacedByALinkOut", {"texte/brief.txt", "other.txt"}, "TEXTE\\BRIEF.TXT",
                  [](const fs::path& root, platform::DosServices&) {
                    fs::path outside = root.parent_path() / (root.filename().string() + "-draussen");
                    // The move keeps the file itself the same, so a check of its identity alone
                    // would still match through the link. Only its place outside the root tells
                    // the two apart.
                    fs::rename(root / "texte", outside);
                    fs::create_symlink(outside, root / "texte");
                  },
                  {2, 5}, {}, {{"texte/brief.txt", "texte/brief.txt"}, {"other.txt", "other.txt"}}}),
    [](const testing::TestParamInfo<EraseCase>& param) { return std::string(param.param.name); });
