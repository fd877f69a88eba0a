/*
 * Drives zebterm's file commands from the simulated remote side and checks the results twice: by
 * the status the remote system reads back, and by the files found in the scratch directory, which
 * zebterm sees as drive C. A typical test puts files on the host, connects, opens or creates a
 * file in a numbered slot, moves 512-byte blocks and closes or erases it. A slot stays bound to
 * its file from the open until a close or erase, so the order of these calls matters. The status
 * is asked for right after the command it belongs to, since a later file command replaces it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/HostFiles.h"
#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Keeps zero bytes, because the string is built from the iterator range and not from a C string;
// blocks can then be compared with whole host files.
std::string BlockText(const sim::Block& block) { return {block.begin(), block.end()}; }

// Every byte value in every block, the line's control codes (DC1, CR, SO)
// included: data must never be taken for a command.
sim::Block Pattern(int block) {
  // The sum wraps at 256, so a block of 512 bytes runs through the byte values twice. Block 0
  // starts at 0, block 1 at 91, block 2 at 182: a block stored or read at the wrong place does not
  // match.
  sim::Block data;
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 91 * block);
  return data;
}

class FileSlots : public ZebtermSession {
 protected:
  // Nothing but the test's own files in drive C.
  FileSlots() { printerSetting = "/dev/null"; }

  // The status the file commands left, as the remote system asks for it.
  ::testing::AssertionResult StatusIs(std::uint8_t expected) {
    // A missing answer compares unequal to any expected number, so silence fails the check as a
    // wrong status does.
    auto status = peer.GetStatus();
    if (status == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << (status ? std::to_string(*status) : "missing")
                                         << ", expected " << int{expected};
  }

  std::string Host(const std::string& relative) const { return scratch.Path() + "/" + relative; }
};

// The host changes the directory between the open and the erase: the erase
// deletes the file the slot opened, or nothing, never the file the name
// means by then.
TEST_F(FileSlots, EraseDeletesTheFileTheSlotOpenedWhateverTheHostDidSince) {
  const std::string report = "\xe6\x8a\xa5\xe5\x91\x8a.txt";  // no CP437 form: __~1.TXT while alone
  const std::string oneTwo = "\xe4\xb8\x80\xe4\xba\x8c.txt";  // takes that alias once it is there
  WriteHostFile(Host(report), "bericht");
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.OpenFile(0, "__~1.TXT"));
  EXPECT_TRUE(StatusIs(0));
  // From here on the alias means this second file, while slot 0 still holds the first one; an
  // erase that looked the name up again would delete the wrong file.
  WriteHostFile(Host(oneTwo), "eins zwei");
  ASSERT_TRUE(peer.EraseFile(0));
  EXPECT_TRUE(StatusIs(0));
  EXPECT_FALSE(fs::exists(Host(report)));
  EXPECT_EQ(HostFileBytes(Host(oneTwo)), "eins zwei");

  WriteHostFile(Host("report.txt"), "alt");
  ASSERT_TRUE(peer.OpenFile(1, "REPORT.TXT"));
  EXPECT_TRUE(StatusIs(0));
  // The opened file lives on under another name and a new one takes its place. The erase finds no
  // file of its own under the old name, reports 2 and leaves both alone.
  fs::rename(Host("report.txt"), Host("report.bak"));
  WriteHostFile(Host("report.txt"), "neu");
  ASSERT_TRUE(peer.EraseFile(1));
  EXPECT_TRUE(StatusIs(2));
  EXPECT_EQ(HostFileBytes(Host("report.txt")), "neu");
  EXPECT_EQ(HostFileBytes(Host("report.bak")), "alt");
}

TEST_F(FileSlots, FileWrittenInBlocksReadsBackAndIsErasedWithTheStatusOfEachStep) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.CreateFile(1, "C:\\BLOECKE.DAT"));
  EXPECT_TRUE(StatusIs(0));
  for (int block = 0; block < 3; ++block) {
    ASSERT_TRUE(peer.WriteBlock(1, static_cast<std::uint16_t>(block), Pattern(block)));
    EXPECT_TRUE(StatusIs(0)) << "block " << block;
  }
  ASSERT_TRUE(peer.CloseFile(1));
  EXPECT_TRUE(StatusIs(0));
  EXPECT_EQ(HostFileBytes(Host("BLOECKE.DAT")), BlockText(Pattern(0)) + BlockText(Pattern(1)) + BlockText(Pattern(2)))
      << "drive C is the directory zebterm started in";

  ASSERT_TRUE(peer.OpenFile(2, "BLOECKE.DAT"));
  EXPECT_TRUE(StatusIs(0));
  for (int block = 0; block < 3; ++block) {
    EXPECT_EQ(peer.ReadBlock(2, static_cast<std::uint16_t>(block)), Pattern(block)) << "block " << block;
    // Block 2 ends exactly at the end of the file, byte 1536, and still gives 0; 100 is for a
    // block the file cannot fill.
    EXPECT_TRUE(StatusIs(0)) << "block " << block;
  }
  EXPECT_TRUE(peer.ReadBlock(2, 3).has_value()) << "a block past the end still sends its 512 bytes";
  EXPECT_TRUE(StatusIs(100));
  ASSERT_TRUE(peer.EraseFile(2));
  EXPECT_TRUE(StatusIs(0));
  EXPECT_FALSE(fs::exists(Host("BLOECKE.DAT")));

  // The slot is closed now.
  ASSERT_TRUE(peer.CloseFile(2));
  EXPECT_TRUE(StatusIs(103));
  // Even a closed slot sends a block, so the remote system can count on its bytes and learns of
  // the failure from the status alone.
  EXPECT_TRUE(peer.ReadBlock(2, 0).has_value());
  EXPECT_TRUE(StatusIs(103));
  // The data must be taken off the line although no file receives it, or its bytes would be read
  // as commands.
  ASSERT_TRUE(peer.WriteBlock(2, 0, Pattern(7)));
  EXPECT_TRUE(StatusIs(103));
  ASSERT_TRUE(peer.EraseFile(2));
  EXPECT_TRUE(StatusIs(103));

  ASSERT_TRUE(peer.OpenFile(3, "FEHLT.DAT"));
  EXPECT_TRUE(StatusIs(2));
  // A missing directory gives 3, a missing file in an existing directory 2.
  ASSERT_TRUE(peer.OpenFile(3, "C:\\FEHLT\\DATEI.DAT"));
  EXPECT_TRUE(StatusIs(3));
  EXPECT_TRUE(StatusIs(3)) << "asking again changes nothing";

  // None of it showed on the screen, and the line is still in step for text.
  ASSERT_TRUE(peer.Text("fertig"));
  EXPECT_TRUE(ShowsRows({{1, "fertig"}}));
  // Equality with the end iterator means the directory is empty: the erased file is gone and the
  // failed opens created nothing.
  EXPECT_EQ(fs::directory_iterator(scratch.Path()), fs::directory_iterator()) << "nothing else was made";
}

TEST_F(FileSlots, ShortReadGivesTheRestOfTheFileThenZerosAndStatus100) {
  std::string content(700, '\0');
  // The 26 letters do not divide 512 evenly, so block 1 starts with 's' and not 'a'; a read from
  // the wrong offset shows.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(WriteHostFile(Host("kurz.dat"), content));
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_TRUE(peer.OpenFile(0, "KURZ.DAT"));
  EXPECT_TRUE(StatusIs(0));
  auto first = peer.ReadBlock(0, 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(BlockText(*first), content.substr(0, 512));
  EXPECT_TRUE(StatusIs(0));
  auto rest = peer.ReadBlock(0, 1);
  ASSERT_TRUE(rest.has_value());
  // Of the 700 bytes, 512 went into block 0; the other 188 are followed by 324 zeros.
  EXPECT_EQ(BlockText(*rest), content.substr(512) + std::string(512 - 188, '\0'));
  EXPECT_TRUE(StatusIs(100));
  ASSERT_TRUE(peer.CloseFile(0));
  EXPECT_TRUE(StatusIs(0));
  ASSERT_TRUE(peer.CloseFile(0));
  EXPECT_TRUE(StatusIs(103));
  EXPECT_EQ(HostFileBytes(Host("kurz.dat")), content) << "reading changes nothing";
}

TEST_F(FileSlots, NamesWithADirectoryInAnyCaseResolveAgainstTheHostFiles) {
  ASSERT_TRUE(fs::create_directory(Host("Texte")));
  ASSERT_TRUE(WriteHostFile(Host("Texte/Alt.txt"), "schon da"));
  ASSERT_NO_FATAL_FAILURE(Connect());

  ASSERT_TRUE(peer.CreateFile(0, "texte\\neu.txt"));
  EXPECT_TRUE(StatusIs(0));
  ASSERT_TRUE(peer.WriteBlock(0, 0, Pattern(1)));
  EXPECT_TRUE(StatusIs(0));
  ASSERT_TRUE(peer.CloseFile(0));
  EXPECT_TRUE(StatusIs(0));
  // The directory keeps the host's spelling, the new file the one the remote system sent.
  EXPECT_EQ(HostFileBytes(Host("Texte/neu.txt")), BlockText(Pattern(1)));
  EXPECT_FALSE(fs::exists(Host("texte"))) << "the existing directory is used, no second one made";

  ASSERT_TRUE(peer.OpenFile(1, "c:\\TEXTE\\alt.TXT"));
  EXPECT_TRUE(StatusIs(0));
  auto block = peer.ReadBlock(1, 0);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(BlockText(*block).substr(0, 8), "schon da");
  EXPECT_TRUE(StatusIs(100));
}

TEST_F(FileSlots, BlanksEndingTheBaseOrTheExtensionAreNotPartOfTheHostName) {
  ASSERT_NO_FATAL_FAILURE(Connect());

  ASSERT_TRUE(peer.CreateFile(0, "TOP.TXT "));
  EXPECT_TRUE(StatusIs(0));
  ASSERT_TRUE(peer.WriteBlock(0, 0, Pattern(3)));
  ASSERT_TRUE(peer.CloseFile(0));
  EXPECT_TRUE(StatusIs(0));
  EXPECT_EQ(HostFileBytes(Host("TOP.TXT")), BlockText(Pattern(3)));
  EXPECT_FALSE(fs::exists(Host("TOP.TXT ")));

  // The blank now ends the base instead of the extension, and the name still finds TOP.TXT.
  ASSERT_TRUE(peer.OpenFile(1, "TOP .TXT"));
  EXPECT_TRUE(StatusIs(0));
  auto block = peer.ReadBlock(1, 0);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(BlockText(*block), BlockText(Pattern(3)));
}

TEST_F(FileSlots, UmlautNamesCrossAsCp437OnTheLineAndUtf8OnTheHost) {
  ASSERT_TRUE(WriteHostFile(Host("b\u00fccher.txt"), "Regal"));
  ASSERT_NO_FATAL_FAILURE(Connect());

  ASSERT_TRUE(peer.CreateFile(0, "GR\x81N.TXT"));  // 0x81 is the small u umlaut
  EXPECT_TRUE(StatusIs(0));
  ASSERT_TRUE(peer.WriteBlock(0, 0, Pattern(2)));
  EXPECT_TRUE(StatusIs(0));
  ASSERT_TRUE(peer.CloseFile(0));
  EXPECT_TRUE(StatusIs(0));
  // The small umlaut stays small in the new host name; only its encoding changes.
  EXPECT_EQ(HostFileBytes(Host("GR\u00fcN.TXT")), BlockText(Pattern(2)));

  // The literal is split because C is a hex digit and would otherwise become part of the escape.
  ASSERT_TRUE(peer.OpenFile(1, "B\x9A" "CHER.TXT"));  // 0x9A, the capital, finds the host's small one
  EXPECT_TRUE(StatusIs(0));
  auto block = peer.ReadBlock(1, 0);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(BlockText(*block).substr(0, 5), "Regal");
}

TEST_F(FileSlots, FileChosenInTheDialogOpensByThePathItSends) {
  ASSERT_TRUE(WriteHostFile(Host("WAHL.TXT"), "gewaehlt"));
  ASSERT_NO_FATAL_FAILURE(Connect());
  // The dialog tells that it has started before it waits for the user.
  ASSERT_TRUE(peer.BeginSelectFile(Patience));
  ASSERT_TRUE(tmux.WaitForText("WAHL.TXT", Patience)) << Picture();
  // The key has to come between the two halves of the selection, as the path is sent only after
  // the user has chosen.
  ASSERT_TRUE(tmux.SendKeys({"a"}));
  auto path = peer.FinishSelectFile(Patience);
  // Stops the test if no path came, before it is dereferenced below.
  ASSERT_EQ(path, "C:\\WAHL.TXT");

  ASSERT_TRUE(peer.OpenFile(4, *path));
  EXPECT_TRUE(StatusIs(0));
  auto block = peer.ReadBlock(4, 0);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(BlockText(*block).substr(0, 8), "gewaehlt");
}

}  // namespace
}  // namespace e2e
