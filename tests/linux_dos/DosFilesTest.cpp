/*
 * Covers the everyday work of LinuxDos on host directories: reading and writing files, handles,
 * error numbers, deletion, true names, current directories and free space. The tests prepare the
 * host side with WriteHostFile or fs calls, act through DOS names and then look at the host again.
 * Drives are counted in two ways: CurrentDisk and SelectDisk take A as 0, whereas CurrentDirectory
 * and FreeSpace take A as 1 and use 0 for the current drive. Anything set in extraRoot must be
 * there before Dos() builds the object.
 */
#include <climits>

#include "DosFixture.h"

namespace dostest {
namespace {

TEST_F(DosTest, CreateWriteSeekReadCloseOnRealFiles) {
  LinuxDos& d = Dos();
  auto created = d.Create("C:\\BRIEF.TXT");
  ASSERT_EQ(created.error, 0);
  // Handles 0 to 4 are the standard ones, so files start at 5.
  EXPECT_GE(created.value, 5);
  std::string text(700, 'x');
  EXPECT_EQ(d.Write(created.value, Bytes(text)).value, 700);
  EXPECT_EQ(d.Seek(created.value, 512), 0);
  std::array<std::uint8_t, 512> block{};
  auto tail = d.Read(created.value, block);
  EXPECT_EQ(tail.error, 0);
  // 700 bytes less the 512 skipped leaves 188. A short read at the end of the file is no error,
  // and the next one returns 0.
  EXPECT_EQ(tail.value, 188);
  EXPECT_EQ(d.Read(created.value, block).value, 0);
  // A block beyond the end extends the file to the end of that block.
  EXPECT_EQ(d.Seek(created.value, 3 * 512), 0);
  // The position is 1536, well past the 700 bytes present, so the file grows to 1536 + 512 = 2048.
  EXPECT_EQ(d.Write(created.value, std::span<const std::uint8_t>(block)).value, 512);
  EXPECT_EQ(d.Close(created.value), 0);
  EXPECT_EQ(fs::file_size(driveC / "BRIEF.TXT"), 2048u);
  EXPECT_EQ(ReadHostFile(driveC / "BRIEF.TXT").substr(0, 700), text);
}

TEST_F(DosTest, CreateEmptiesAndReusesAFileMatchedInAnyCase) {
  WriteHostFile(driveC / "brief.txt", "old content");
  LinuxDos& d = Dos();
  auto created = d.Create("BRIEF.TXT");
  ASSERT_EQ(created.error, 0);
  d.Close(created.value);
  EXPECT_EQ(fs::file_size(driveC / "brief.txt"), 0u);
  // On a host file system that ignores case both spellings exist but are one file, which is
  // allowed. On others the upper-case name must not exist at all.
  EXPECT_FALSE(fs::exists(driveC / "BRIEF.TXT") && !fs::equivalent(driveC / "BRIEF.TXT", driveC / "brief.txt"));
  // A new file keeps the name as it was sent.
  ASSERT_EQ(d.Create("Neu.txt").error, 0);
  EXPECT_TRUE(fs::exists(driveC / "Neu.txt"));
}

TEST_F(DosTest, FileErrorsInDosNumbering) {
  fs::create_directories(driveC / "TEXTE");
  WriteHostFile(driveC / "nurlesen.txt", "keep");
  fs::permissions(driveC / "nurlesen.txt", fs::perms::owner_read | fs::perms::group_read);
  LinuxDos& d = Dos();
  // Error 2 is a missing file in a directory that exists. Error 3 covers a missing directory, a
  // file used as a directory, a wildcard and a drive that is not mapped. Error 5 is a directory or
  // a read-only file, for which even a plain Open is refused.
  struct Case {
    const char* name;
    bool create;
    std::uint8_t error;
  } cases[] = {
      {"FEHLT.TXT", false, 2},         {"FEHLT\\X.TXT", false, 3},  {"FEHLT\\X.TXT", true, 3},
      {"NURLESEN.TXT", false, 5},      {"NURLESEN.TXT", true, 5},   {"TEXTE", false, 5},
      {"TEXTE", true, 5},              {"C:\\", false, 5},          {"NURLESEN.TXT\\X", false, 3},
      {"A*.TXT", false, 3},            {"F:\\X.TXT", false, 3},     {"F:\\X.TXT", true, 3},
  };
  for (const Case& c : cases) {
    auto result = c.create ? d.Create(c.name) : d.Open(c.name);
    EXPECT_EQ(result.error, c.error) << c.name << (c.create ? " (create)" : " (open)");
  }
  // Create empties an existing file, so the refusal has to come before anything is truncated.
  EXPECT_EQ(ReadHostFile(driveC / "nurlesen.txt"), "keep");
}

TEST_F(DosTest, BadHandlesGiveSix) {
  LinuxDos& d = Dos();
  std::array<std::uint8_t, 4> buffer{};
  // Handle 5 is the first after the standard ones, and nothing is open there yet. The others probe
  // higher numbers, up to the largest that 16 bits hold.
  for (DosHandle handle : {DosHandle{5}, DosHandle{63}, DosHandle{64}, DosHandle{65535}}) {
    EXPECT_EQ(d.Read(handle, buffer).error, 6);
    EXPECT_EQ(d.Write(handle, buffer).error, 6);
    EXPECT_EQ(d.Seek(handle, 0), 6);
    EXPECT_EQ(d.Close(handle), 6);
    EXPECT_EQ(d.GetDeviceInfo(handle).error, 6);
  }
  auto file = d.Create("X.TXT");
  EXPECT_EQ(d.Close(file.value), 0);
  // A handle is free as soon as it is closed, so closing it twice is an error and not ignored.
  EXPECT_EQ(d.Close(file.value), 6);
}

TEST_F(DosTest, TooManyOpenFilesGivesFourAndFreesAgain) {
  WriteHostFile(driveC / "a.txt", "a");
  LinuxDos& d = Dos();
  std::vector<DosHandle> open;
  while (true) {
    auto result = d.Open("A.TXT");
    if (result.error != 0) {
      EXPECT_EQ(result.error, 4);
      break;
    }
    open.push_back(result.value);
    // Ends the loop if the limit on open files should ever fail to take effect.
    ASSERT_LT(open.size(), 1000u);
  }
  // The five standard handles occupy places in the table too.
  EXPECT_EQ(open.size(), LinuxDos::HandleCount - 5);
  EXPECT_EQ(d.Create("B.TXT").error, 4);
  // A Create that finds no free handle must not leave an empty file behind on the host.
  EXPECT_FALSE(fs::exists(driveC / "B.TXT"));
  d.Close(open[3]);
  auto again = d.Open("A.TXT");
  EXPECT_EQ(again.error, 0);
  // The handle just closed is the only free one, so the next Open has to return it.
  EXPECT_EQ(again.value, open[3]);
}

TEST_F(DosTest, DeleteRemovesFilesOnly) {
  fs::create_directories(driveC / "TEXTE");
  WriteHostFile(driveC / "weg.txt", "x");
  WriteHostFile(driveC / "bleibt.txt", "x");
  // Linux lets a file be removed if its directory is writable, whatever the mode of the file. The
  // 5 expected below therefore depends on LinuxDos looking at the file itself.
  fs::permissions(driveC / "bleibt.txt", fs::perms::owner_read);
  LinuxDos& d = Dos();
  EXPECT_EQ(d.Delete("weg.TXT"), 0);
  EXPECT_FALSE(fs::exists(driveC / "weg.txt"));
  // The directory is still there and only the file is gone, hence 2; with a missing directory it
  // is 3.
  EXPECT_EQ(d.Delete("WEG.TXT"), 2);
  EXPECT_EQ(d.Delete("FEHLT\\WEG.TXT"), 3);
  EXPECT_EQ(d.Delete("BLEIBT.TXT"), 5);
  EXPECT_EQ(d.Delete("TEXTE"), 5);
  EXPECT_TRUE(fs::exists(driveC / "bleibt.txt"));
  EXPECT_TRUE(fs::is_directory(driveC / "TEXTE"));
}

TEST_F(DosTest, TrueNameKeepsNamingTheOpenedFileAfterAChangeOfDirectory) {
  fs::create_directories(driveC / "texte");
  WriteHostFile(driveC / "texte" / "brief.txt", "in texte");
  WriteHostFile(driveC / "brief.txt", "at the root");
  WriteHostFile(driveC / "texte" / "Briefvorlage lang.txt", "long");
  LinuxDos& d = Dos();
  ASSERT_EQ(d.ChangeDirectory("C:\\TEXTE"), 0);
  platform::DosPath name;
  ASSERT_EQ(d.TrueName("brief.txt", name), 0);
  EXPECT_EQ(name.View(), "C:\\TEXTE\\BRIEF.TXT");
  platform::DosPath longName;
  // A long host name comes back in full and not as its alias, because aliases are numbered among
  // the names present and may pass to another file.
  ASSERT_EQ(d.TrueName("briefv~1.txt", longName), 0);
  EXPECT_EQ(longName.View(), "C:\\TEXTE\\Briefvorlage lang.txt");
  platform::DosPath fresh;
  // The file need not exist. The dots are resolved against the current directory and the new name
  // keeps its spelling.
  ASSERT_EQ(d.TrueName("..\\neu.txt", fresh), 0);
  EXPECT_EQ(fresh.View(), "C:\\neu.txt");
  EXPECT_EQ(d.TrueName("", fresh), 3);
  ASSERT_EQ(d.ChangeDirectory("C:\\"), 0);
  // The current directory is now the root, which has a brief.txt of its own. The true name must
  // still hit the one in texte.
  EXPECT_EQ(d.Delete(name.View()), 0);
  EXPECT_FALSE(fs::exists(driveC / "texte" / "brief.txt"));
  EXPECT_TRUE(fs::exists(driveC / "brief.txt"));
  // An alias that moves on when another long name arrives: the true name still holds.
  WriteHostFile(driveC / "texte" / "Briefvorlage ALT.txt", "older");
  // "Briefvorlage ALT.txt" sorts before "Briefvorlage lang.txt" in byte order, so the new file can
  // take over BRIEFV~1.TXT.
  EXPECT_EQ(Contents(longName.View()), "long");
  EXPECT_EQ(d.Delete(longName.View()), 0);
  EXPECT_TRUE(fs::exists(driveC / "texte" / "Briefvorlage ALT.txt"));
}

TEST_F(DosTest, DrivesKeepTheirOwnCurrentDirectories) {
  fs::create_directories(driveC / "texte" / "briefe");
  fs::create_directories(driveD / "docs");
  WriteHostFile(driveC / "texte" / "briefe" / "a.txt", "c-a");
  WriteHostFile(driveD / "docs" / "a.txt", "d-a");
  // The start is a host path; it becomes drive C with TEXTE as its current directory.
  LinuxDos& d = Dos(driveC / "texte");
  EXPECT_EQ(d.CurrentDisk(), 2);
  platform::DosPath path;
  ASSERT_EQ(d.CurrentDirectory(0, path), 0);
  EXPECT_EQ(path.View(), "TEXTE");
  ASSERT_EQ(d.ChangeDirectory("briefe"), 0);
  ASSERT_EQ(d.ChangeDirectory("D:\\DOCS"), 0);
  // Changing to a directory on D also made D the current drive.
  EXPECT_EQ(d.CurrentDisk(), 3);
  EXPECT_EQ(Contents("A.TXT"), "d-a");
  // A drive letter without a backslash is resolved from the directory that C has kept,
  // TEXTE\BRIEFE.
  EXPECT_EQ(Contents("C:A.TXT"), "c-a");
  d.SelectDisk(2);
  EXPECT_EQ(Contents("A.TXT"), "c-a");
  ASSERT_EQ(d.CurrentDirectory(4, path), 0);
  EXPECT_EQ(path.View(), "DOCS");
  ASSERT_EQ(d.CurrentDirectory(3, path), 0);
  EXPECT_EQ(path.View(), "TEXTE\\BRIEFE");
  // Drives that are not mapped change nothing and report no directory.
  d.SelectDisk(0);
  d.SelectDisk(25);
  EXPECT_EQ(d.CurrentDisk(), 2);
  EXPECT_EQ(d.CurrentDirectory(1, path), 15);
  EXPECT_EQ(d.ChangeDirectory("A:\\"), 3);
  EXPECT_EQ(d.ChangeDirectory("KEINS"), 3);
  // A.TXT exists here, but it is a file and cannot be entered.
  EXPECT_EQ(d.ChangeDirectory("A.TXT"), 3);
  // ".." at the root stays at the root.
  ASSERT_EQ(d.ChangeDirectory("..\\..\\..\\.."), 0);
  ASSERT_EQ(d.CurrentDirectory(0, path), 0);
  EXPECT_EQ(path.View(), "");
}

TEST_F(DosTest, StartDirectoryPicksTheDeepestDriveThatHoldsIt) {
  fs::create_directories(driveC / "sub" / "deeper");
  // Drive E now lies inside drive C, so the start directory belongs to both. E wins because its
  // root is nearer, and the path is then counted from there.
  extraRoot = driveC / "sub";
  LinuxDos& d = Dos(driveC / "sub" / "deeper");
  EXPECT_EQ(d.CurrentDisk(), 4);
  platform::DosPath path;
  ASSERT_EQ(d.CurrentDirectory(0, path), 0);
  EXPECT_EQ(path.View(), "DEEPER");
}

TEST_F(DosTest, AVanishedCurrentDirectoryFallsBackToWhatIsLeft) {
  fs::create_directories(driveC / "texte" / "alt");
  LinuxDos& d = Dos();
  ASSERT_EQ(d.ChangeDirectory("TEXTE\\ALT"), 0);
  // The directory is removed on the host, behind the back of LinuxDos, which finds out only at the
  // next call and goes up to the nearest parent left.
  fs::remove(driveC / "texte" / "alt");
  platform::DosPath path;
  ASSERT_EQ(d.CurrentDirectory(0, path), 0);
  EXPECT_EQ(path.View(), "TEXTE");
  platform::FindRecord entry;
  EXPECT_EQ(d.FindFirst("*.*", 16, entry), 0);
  // TEXTE is not a root, so its listing begins with the dot entry.
  EXPECT_EQ(entry.name.View(), ".");
}

TEST_F(DosTest, FreeSpaceFromTheFileSystem) {
  // This is mapped as drive E although the directory does not exist. Such a drive gives 152,
  // unlike an unmapped one, where Open gives 3.
  extraRoot = base / "not-there";
  LinuxDos& d = Dos();
  std::int32_t free = d.FreeSpace(0);
  // The result has 32 bits with a sign, so a host disk with more than 2147483647 bytes free must
  // still give a positive number.
  EXPECT_GT(free, 0);
  EXPECT_LE(free, INT32_MAX);
  EXPECT_GT(d.FreeSpace(3), 0);
  EXPECT_EQ(d.FreeSpace(1), -1);   // A is not mapped
  EXPECT_EQ(d.FreeSpace(5), -1);   // E's directory is missing: no disk in the drive
  EXPECT_EQ(d.FreeSpace(26), -1);
  platform::FindRecord entry;
  EXPECT_EQ(d.FindFirst("E:\\*.*", 0, entry), 152);
  EXPECT_EQ(d.Open("E:\\X.TXT").error, 152);
}

}  // namespace
}  // namespace dostest
