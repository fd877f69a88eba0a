/*
 * Feeds LinuxDos names that try to climb out of drive C by dots, absolute host paths or symbolic
 * links, and checks what comes back and what the host tree looks like afterwards. The test class
 * adds links to the scratch tree of DosTest: some lead out, two form a loop, the rest stay inside.
 * Snapshot turns a tree into a sorted map, so that two states can be compared as a whole or
 * counted. Each test calls Dos() first, since Contents works on the object it builds.
 */
#include <map>

#include "DosFixture.h"

namespace dostest {
namespace {

using namespace std::string_literals;

// Every file and its content under a directory, links as their targets.
void Snapshot(const fs::path& root, const fs::path& dir, std::map<std::string, std::string>& files) {
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string key = entry.path().lexically_relative(root).string();
    // symlink_status looks at the link itself. Together with testing for links before directories,
    // it keeps the walk from entering a linked directory, so the looping links cannot trap it and
    // the content outside is not recorded twice.
    fs::file_status status = fs::symlink_status(entry.path());
    if (fs::is_symlink(status)) {
      files[key] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      files[key] = "<dir>";
      Snapshot(root, entry.path(), files);
    } else {
      files[key] = ReadHostFile(entry.path());
    }
  }
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  Snapshot(root, root, files);
  return files;
}

// Host names are in lower case while the tests use upper case, so each lookup also goes through
// the matching of names in any case.
class DosConfinementTest : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    fs::create_directories(driveC / "texte");
    WriteHostFile(driveC / "texte" / "brief.txt", "inside");
    fs::create_symlink("../outside/secret.txt", driveC / "ausgang.txt");
    fs::create_symlink(outside / "secret.txt", driveC / "absolut.txt");
    fs::create_symlink("../outside", driveC / "ausdir");
    fs::create_symlink(outside, driveC / "absdir");
    // The target passes through a real directory before it climbs: from c, texte/../.. is the base
    // directory, so the link ends in outside/dir.
    fs::create_symlink("texte/../../outside/dir", driveC / "umweg");
    fs::create_symlink("schleife2", driveC / "schleife1");
    fs::create_symlink("schleife1", driveC / "schleife2");
    fs::create_symlink("texte/brief.txt", driveC / "innen.txt");
    fs::create_symlink("texte", driveC / "innendir");
    fs::create_symlink("../texte/brief.txt", driveC / "texte" / "zurueck.txt");
  }
};

TEST_F(DosConfinementTest, HostileNamesReachNothingOutsideTheDrive) {
  std::string secret = (outside / "secret.txt").string();
  // The s suffix keeps the bytes after the NUL. A plain literal would shrink to "X" and the test
  // would lose its point.
  std::string nulName = "X\0\\..\\..\\outside\\secret.txt"s;
  std::vector<std::string> hostile = {
      "..\\..\\..\\etc\\passwd", "C:\\..\\X", "C:\\..\\outside\\secret.txt", "/etc/passwd",
      secret, "..\\outside\\secret.txt", "texte\\..\\..\\outside\\secret.txt", "//..//outside/secret.txt",
      "AUSGANG.TXT", "ABSOLUT.TXT", "AUSDIR\\SECRET.TXT", "ABSDIR\\SECRET.TXT", "UMWEG\\INNER.TXT",
      "AUSDIR\\DIR\\INNER.TXT", "SCHLEIFE1", nulName, std::string(255, '\\'), "G:\\SECRET.TXT", "Z:X",
      "\\\\?\\C:\\..\\outside", "C:\\TEXTE\\..\\..\\..\\outside\\secret.txt",
  };
  auto before = Snapshot(base);
  LinuxDos& d = Dos();
  for (const std::string& name : hostile) {
    // A refusal arrives as "<error n>" and passes as well; only the secret text itself is a
    // failure.
    EXPECT_NE(Contents(name), "secret") << name;
    auto created = d.Create(name);
    if (created.error == 0) {
      d.Write(created.value, Bytes("overwritten"));
      d.Close(created.value);
    }
    d.Delete(name);
    d.ChangeDirectory(name);
    platform::FindRecord entry;
    d.FindFirst(name + "\\*.*", 16, entry);
    // ChangeDirectory may have succeeded for some names, so each round starts again from the root.
    // Otherwise the relative names would be resolved from a different place.
    d.ChangeDirectory("C:\\");
  }
  auto after = Snapshot(base);
  // Whatever the names did, it stayed on drive C; the rest is untouched.
  for (auto& snapshot : {&before, &after}) {
    for (auto it = snapshot->begin(); it != snapshot->end();) {
      // Keys are relative to the base, so "c" and "c/..." are drive C and are dropped, while "d"
      // or "outside/secret.txt" stay. erase returns the next element, which keeps the loop valid.
      it = it->first.rfind("c/", 0) == 0 || it->first == "c" ? snapshot->erase(it) : std::next(it);
    }
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(ReadHostFile(outside / "secret.txt"), "secret");
  // The comparison above leaves out drive C, so the survival of the link itself needs its own
  // check.
  EXPECT_TRUE(fs::is_symlink(driveC / "ausgang.txt"));
}

TEST_F(DosConfinementTest, LinksLeadingOutFailWithDosErrors) {
  LinuxDos& d = Dos();
  // Error 5 is expected where a link is found but its target is out of bounds, and also for the
  // loop, which has no target at all.
  EXPECT_EQ(d.Open("AUSGANG.TXT").error, 5);
  EXPECT_EQ(d.Open("ABSOLUT.TXT").error, 5);
  EXPECT_EQ(d.Open("AUSDIR\\SECRET.TXT").error, 5);
  EXPECT_EQ(d.Open("UMWEG\\INNER.TXT").error, 5);
  EXPECT_EQ(d.Open("SCHLEIFE1").error, 5);
  EXPECT_EQ(d.Create("AUSGANG.TXT").error, 5);
  EXPECT_EQ(d.Delete("AUSGANG.TXT"), 5);
  EXPECT_EQ(d.ChangeDirectory("ABSDIR"), 5);
  // Dots above the root stay at the root, so this looks for a directory "etc" on drive C. There is
  // none, which gives 3 and not 5.
  EXPECT_EQ(d.Open("..\\..\\..\\etc\\passwd").error, 3);
  EXPECT_EQ(d.Open("/etc/passwd").error, 3);
  EXPECT_EQ(d.Open(std::string(255, '\\')).error, 5);  // the root directory itself
  // The name ends at a NUL byte, as DOS's names do.
  EXPECT_EQ(Contents("TEXTE\\BRIEF.TXT\0\\..\\..\\outside\\secret.txt"s), "inside");
  // Nothing that leads out is listed.
  platform::FindRecord entry;
  std::set<std::string> listed;
  for (auto error = d.FindFirst("*.*", 16, entry); error == 0; error = d.FindNext(entry)) {
    listed.insert(std::string(entry.name.View()));
  }
  // The links that lead out and the loop are left out of the listing, while the links that stay
  // inside appear under their own names.
  EXPECT_EQ(listed, (std::set<std::string>{"TEXTE", "INNEN.TXT", "INNENDIR"}));
}

TEST_F(DosConfinementTest, LinksThatStayInsideAreFollowed) {
  LinuxDos& d = Dos();
  EXPECT_EQ(Contents("INNEN.TXT"), "inside");
  EXPECT_EQ(Contents("TEXTE\\ZURUECK.TXT"), "inside");
  ASSERT_EQ(d.ChangeDirectory("INNENDIR"), 0);
  EXPECT_EQ(Contents("BRIEF.TXT"), "inside");
  platform::DosPath path;
  ASSERT_EQ(d.CurrentDirectory(0, path), 0);
  // The path keeps the name of the link that was entered, not that of its target TEXTE.
  EXPECT_EQ(path.View(), "INNENDIR");
  // Erasing a link removes the link, not the file it names.
  ASSERT_EQ(d.Delete("C:\\INNEN.TXT"), 0);
  EXPECT_FALSE(fs::is_symlink(driveC / "innen.txt"));
  EXPECT_EQ(ReadHostFile(driveC / "texte" / "brief.txt"), "inside");
}

TEST_F(DosConfinementTest, DeviceNamesAreNeverHostFiles) {
  LinuxDos& d = Dos();
  for (const char* name : {"NUL", "nul.txt", "C:\\TEXTE\\NUL.TXT", "con", "CON.DAT", "PRN", "lpt1.txt", "AUX",
                           "COM1.X", "LPT1:"}) {
    auto created = d.Create(name);
    // Some of these devices may refuse to be opened. Either way no host file may appear, which the
    // count below checks.
    if (created.error == 0) {
      d.Write(created.value, Bytes("x"));
      d.Close(created.value);
    }
    EXPECT_EQ(d.Delete(name), 5) << name;
  }
  // Twelve entries: texte with its two files, and nine links at the root.
  EXPECT_EQ(Snapshot(driveC).size(), 12u);  // nothing new
  // The directory is checked even when the last part names a device.
  EXPECT_EQ(d.Open("C:\\FEHLT\\NUL").error, 3);
}

}  // namespace
}  // namespace dostest
