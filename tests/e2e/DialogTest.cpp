#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Bytes of every value, so a block that crosses the line is checked whole.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return bytes;
}

void WriteHostFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string Entry(char letter, const std::string& name) { return std::string("<") + letter + ">    " + name; }

// The list area of one page: cells 0-12 down the left column, 13-25 down the right one from column 41.
std::map<int, std::string> ListRows(const std::vector<std::string>& names) {
  std::map<int, std::string> rows;
  for (std::size_t cell = 0; cell < names.size() && cell < 26; ++cell) {
    const int row = 10 + static_cast<int>(cell % 13);
    const std::string entry = Entry(static_cast<char>('A' + cell), names[cell]);
    if (cell < 13) {
      rows[row] = entry;
    } else {
      rows[row].resize(40, ' ');
      rows[row] += entry;
    }
  }
  return rows;
}

std::map<int, std::string> HeaderRows() {
  return {{1, std::string(23, ' ') + "Auswahl von Dateien"},
          {2, std::string(23, ' ') + std::string(19, '=')},
          {4, " <A> .. <Z> Datei,   <Leertaste> n\u00e4chste Seite, <ESC> nichts,"},
          {5, " <:>  anderes Laufwerk/Festplatte,    <\\>  Subdirektory."},
          {9, std::string(66, '-')}};
}

// The path, then from column 50 the free space in kByte, right-aligned in six columns.
std::regex PathRow(const std::string& path) {
  std::string quoted;
  for (char c : path) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return std::regex(quoted + std::string(49 - path.size(), ' ') + "Frei [ 0-9]{5}[0-9]+ kByte");
}

class Dialog : public ZebtermSession {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ZebtermSession::SetUp());
    // Drive C of its own, so the printer's file stays off the listing.
    driveC = fs::path(scratch.Path()) / "c";
    fs::create_directories(driveC);
    moreEnvironment.emplace_back("ZEBTERM_DRIVE_C", driveC.string());
  }

  // The remote system asks for a file; zebterm has cleared the screen and said so.
  void OpenDialog() {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(peer.Text("Bildschirm vorher"));
    ASSERT_TRUE(ShowsRows({{1, "Bildschirm vorher"}}));
    ASSERT_TRUE(peer.BeginSelectFile(Patience)) << "no byte 1";
  }

  // Waits for the whole picture: header, path row, this page of the list,
  // nothing else, and the cursor at column 1 of row 8.
  ::testing::AssertionResult ShowsDialog(const std::string& path, const std::vector<std::string>& names) {
    std::map<int, std::string> expected = HeaderRows();
    expected.merge(ListRows(names));
    const std::regex pathRow = PathRow(path);
    bool matched = tmux.WaitUntil(
        [&](const std::vector<std::string>& rows) {
          for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
            const std::string& shown = rows[static_cast<std::size_t>(row - 1)];
            auto wanted = expected.find(row);
            if (row == 7 ? !std::regex_match(shown, pathRow)
                         : shown != (wanted == expected.end() ? std::string() : wanted->second)) {
              return false;
            }
          }
          return rows.size() == 25 && tmux.Cursor().column == 1 && tmux.Cursor().row == 8;
        },
        Patience);
    if (matched) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "expected " << path << " with:\n";
    for (const auto& [row, text] : expected) failure << row << "|" << text << "\n";
    return failure << Picture() << "cursor " << tmux.Cursor().column << "," << tmux.Cursor().row;
  }

  // The file as the remote system reads it through a slot opened by this name.
  std::string ReadThroughSlot(std::uint8_t slot, const std::string& name, std::size_t blocks) {
    std::string content;
    if (!peer.OpenFile(slot, name) || peer.GetStatus() != 0) return "(" + name + " does not open)";
    for (std::uint16_t block = 0; block < blocks; ++block) {
      auto data = peer.ReadBlock(slot, block);
      if (!data || peer.GetStatus() != 0) return content + "(block " + std::to_string(block) + " failed)";
      content.append(data->begin(), data->end());
    }
    peer.CloseFile(slot);
    return content;
  }

  bool NothingSent() { return peer.Unasked(200ms).empty(); }

  fs::path driveC;
};

// The slot's file lies so deep that its host path is longer than any DOS
// name; the dialog then moves into SUB, which holds the same names. The
// erase deletes the file the slot opened, not the one its name now means.
TEST_F(Dialog, EraseAfterTheDialogMovedDeletesTheDeepFileTheSlotOpened) {
  const std::string deep = std::string(130, 'd') + "/" + std::string(130, 'e') + "/f.txt";
  WriteHostFile(driveC / deep, "oben");
  WriteHostFile(driveC / "sub" / deep, "in sub");
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.OpenFile(0, "DDDDDD~1\\EEEEEE~1\\F.TXT"));
  ASSERT_EQ(peer.GetStatus(), 0);
  ASSERT_TRUE(peer.BeginSelectFile(Patience)) << "no byte 1";
  ASSERT_TRUE(ShowsDialog("C:", {}));
  ASSERT_TRUE(tmux.SendText("\\"));
  ASSERT_TRUE(ShowsDialog("C:", {"DDDDDD~1", "SUB"}));
  ASSERT_TRUE(tmux.SendText("b"));
  ASSERT_TRUE(ShowsDialog("C:\\SUB", {}));
  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  EXPECT_EQ(peer.FinishSelectFile(Patience), "");
  ASSERT_TRUE(peer.EraseFile(0));
  EXPECT_EQ(peer.GetStatus(), 0);
  EXPECT_FALSE(fs::exists(driveC / deep));
  std::ifstream kept(driveC / "sub" / deep);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "in sub");
}

// 30 files and one subdirectory at the root of C:, a letter in the subdirectory.
TEST_F(Dialog, PagesEntersASubdirectoryAndSendsThePathThatThenOpensTheFile) {
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    std::string name = std::string(i < 10 ? "DATEI0" : "DATEI") + std::to_string(i) + ".TXT";
    names.push_back(name);
    // Host names of either case are the same DOS names.
    std::string host = i % 2 == 0 ? name : "datei" + name.substr(5, 2) + ".txt";
    WriteHostFile(driveC / host, "x");
  }
  const std::string letter = Pattern(1024, 3);
  WriteHostFile(driveC / "texte" / "Brief.txt", letter);

  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  const std::vector<std::string> firstPage(names.begin(), names.begin() + 26);
  ASSERT_TRUE(ShowsDialog("C:", firstPage));

  // The free space is what the host reports for the drive, in units of 1024 bytes.
  struct statvfs host {};
  ASSERT_EQ(statvfs(driveC.c_str(), &host), 0);
  const long long hostKbytes = std::min<long long>(static_cast<long long>(host.f_bavail) * static_cast<long long>(host.f_frsize), INT32_MAX) / 1024;
  const long long shownKbytes = std::stoll(tmux.Row(7).substr(54));
  EXPECT_NEAR(static_cast<double>(shownKbytes), static_cast<double>(hostKbytes), 65536.0) << tmux.Row(7);

  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  EXPECT_TRUE(ShowsDialog("C:", {names.begin() + 26, names.end()}));
  ASSERT_TRUE(tmux.SendText("E"));  // above the page's last letter
  EXPECT_TRUE(NothingSent());
  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  EXPECT_TRUE(ShowsDialog("C:", firstPage)) << "the page after the last is the first";

  ASSERT_TRUE(tmux.SendText("\\"));
  EXPECT_TRUE(ShowsDialog("C:", {"TEXTE"}));
  ASSERT_TRUE(tmux.SendText("a"));
  EXPECT_TRUE(ShowsDialog("C:\\TEXTE", {"BRIEF.TXT"}));
  // Up again through "..", and back down by slash.
  ASSERT_TRUE(tmux.SendText("\\"));
  EXPECT_TRUE(ShowsDialog("C:\\TEXTE", {".."}));
  ASSERT_TRUE(tmux.SendText("A"));
  EXPECT_TRUE(ShowsDialog("C:", firstPage));
  ASSERT_TRUE(tmux.SendText("/"));
  ASSERT_TRUE(tmux.SendText("A"));
  EXPECT_TRUE(ShowsDialog("C:\\TEXTE", {"BRIEF.TXT"}));

  ASSERT_TRUE(tmux.SendText("a"));
  EXPECT_EQ(peer.FinishSelectFile(Patience), "C:\\TEXTE\\BRIEF.TXT");
  EXPECT_TRUE(NothingSent());
  EXPECT_TRUE(ShowsDialog("C:\\TEXTE", {"BRIEF.TXT"})) << "the dialog's last picture stays";

  EXPECT_EQ(ReadThroughSlot(0, "C:\\TEXTE\\BRIEF.TXT", 2), letter);
  // Relative names resolve where the user left the dialog.
  EXPECT_EQ(ReadThroughSlot(1, "BRIEF.TXT", 2), letter);
  ASSERT_TRUE(peer.OpenFile(2, "DATEI00.TXT"));
  EXPECT_EQ(peer.GetStatus(), 2) << "the root's files are not in C:\\TEXTE";
}

TEST_F(Dialog, LongHostNameIsShownAndSentAsItsShortAliasWhichOpensTheFile) {
  const std::string content = Pattern(512, 11);
  WriteHostFile(driveC / "longname document.txt", content);
  WriteHostFile(driveC / "brief.txt", "kurz");

  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_TRUE(ShowsDialog("C:", {"BRIEF.TXT", "LONGNA~1.TXT"}));
  ASSERT_TRUE(tmux.SendText("b"));
  EXPECT_EQ(peer.FinishSelectFile(Patience), "C:\\LONGNA~1.TXT");
  EXPECT_EQ(ReadThroughSlot(0, "C:\\LONGNA~1.TXT", 1), content);
}

TEST_F(Dialog, EscapeSendsTheEmptyStringAndLeavesThePicture) {
  fs::create_directories(driveC / "leer");
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_TRUE(ShowsDialog("C:", {}));
  // An empty list answers no letter, and the next page is the same empty one.
  ASSERT_TRUE(tmux.SendText("a"));
  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  EXPECT_TRUE(NothingSent());
  EXPECT_TRUE(ShowsDialog("C:", {}));

  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  ASSERT_EQ(peer.ReceiveByte(Patience), 0) << "the empty counted string";
  EXPECT_TRUE(NothingSent()) << "a single byte";
  EXPECT_TRUE(ShowsDialog("C:", {}));
  // The terminal goes on with the picture as it stands.
  ASSERT_TRUE(peer.SetCursor(0, 23) && peer.Text("weiter"));
  auto rows = HeaderRows();
  rows[24] = "weiter";
  EXPECT_TRUE(ShowsRows(rows, false));
}

TEST_F(Dialog, ColonAndALetterChangeDriveAndRelativeNamesFollow) {
  const fs::path driveD = fs::path(scratch.Path()) / "d";
  const std::string note = Pattern(512, 29);
  WriteHostFile(driveD / "notiz.txt", note);
  WriteHostFile(driveC / "brief.txt", "C");
  moreEnvironment.emplace_back("ZEBTERM_DRIVE_D", driveD.string());
  moreEnvironment.emplace_back("ZEBTERM_DRIVE_E", (fs::path(scratch.Path()) / "kein-laufwerk").string());

  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_TRUE(ShowsDialog("C:", {"BRIEF.TXT"}));
  ASSERT_TRUE(tmux.SendText(":"));
  auto prompt = HeaderRows();
  prompt.merge(ListRows({"BRIEF.TXT"}));
  prompt[7] = "Laufwerk :";
  EXPECT_TRUE(ShowsRows(prompt));
  EXPECT_EQ(tmux.Cursor().column, 12);
  EXPECT_EQ(tmux.Cursor().row, 7);
  ASSERT_TRUE(tmux.SendText("d"));
  EXPECT_TRUE(ShowsDialog("D:", {"NOTIZ.TXT"}));

  // A drive whose directory is missing reads as a drive without a disk.
  ASSERT_TRUE(tmux.SendText(":e"));
  EXPECT_TRUE(ShowsDialog("E:", {}));
  EXPECT_EQ(tmux.Row(7).substr(49), "Frei      0 kByte");
  // A drive that is not there, and a letter that is no drive, leave the drive as it was.
  ASSERT_TRUE(tmux.SendText(":b"));
  EXPECT_TRUE(ShowsDialog("E:", {}));
  ASSERT_TRUE(tmux.SendText(":F:D"));
  EXPECT_TRUE(ShowsDialog("D:", {"NOTIZ.TXT"}));

  ASSERT_TRUE(tmux.SendText("A"));
  EXPECT_EQ(peer.FinishSelectFile(Patience), "D:\\NOTIZ.TXT");
  EXPECT_EQ(ReadThroughSlot(0, "NOTIZ.TXT", 1), note);
  ASSERT_TRUE(peer.OpenFile(1, "BRIEF.TXT"));
  EXPECT_EQ(peer.GetStatus(), 2) << "C: is no longer the current drive";
  EXPECT_EQ(ReadThroughSlot(2, "C:BRIEF.TXT", 0), "");
}

TEST_F(Dialog, SurvivesAResizeOfTheTerminalAndStillAnswers) {
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'J'; ++c) {
    names.push_back(std::string(1, c) + ".TXT");
    WriteHostFile(driveC / names.back(), std::string(1, c));
  }
  ASSERT_NO_FATAL_FAILURE(OpenDialog());
  ASSERT_TRUE(ShowsDialog("C:", names));

  auto resize = [&](int width, int height) {
    return RunCommand({"tmux", "-L", tmux.Socket(), "resize-window", "-t", "main", "-x", std::to_string(width), "-y",
                       std::to_string(height)},
                      Patience)
               .exitCode == 0;
  };
  ASSERT_TRUE(resize(60, 20));
  EXPECT_TRUE(ShowsRows({{1, "Das Fenster ist zu klein."},
                         {2, "zebterm braucht mindestens 80 x 25 Zeichen,"},
                         {3, "jetzt sind es 60 x 20."},
                         {4, "Bitte das Fenster vergr\u00f6\u00dfern."}}));
  ASSERT_TRUE(resize(80, 25));
  EXPECT_TRUE(ShowsDialog("C:", names));

  // Cursor up is scan code 72, which the dialog takes as the letter H.
  ASSERT_TRUE(tmux.SendKeys({"Up"}));
  EXPECT_EQ(peer.FinishSelectFile(Patience), "C:\\H.TXT");
}

}  // namespace
}  // namespace e2e
