/*
 * Checks the status zebterm shows in row 26, below the 25 rows of the picture, and in the window
 * title. Session() brings a terminal and its peer through the handshake to a known picture; the
 * tests then send file commands through the peer and read row 26, the title and the host file. The
 * picture is compared before and after a transfer, and with the status on and off, because the
 * status must not change it. A window of only 25 rows leaves just the title.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/HostFiles.h"
#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

const std::string EndHint = "Ende: ~. nach Enter";
const std::string FromRemote = "\xe2\x86\x90";

// Terminal columns of a UTF-8 row: one per character.
std::size_t Columns(const std::string& row) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. A two-byte umlaut thus counts
  // once, through its first byte.
  std::size_t columns = 0;
  for (char c : row) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return columns;
}

sim::Block Pattern(int block) {
  sim::Block data;
  // The sum is cut to eight bits, so byte 37 of block 0 is 259 - 256 = 3. The block number shifts
  // the whole pattern, which makes neighbouring blocks differ.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + block);
  return data;
}

class Status : public ZebtermSession {
 protected:
  // googletest runs the constructor before SetUp(), so the setting is in place before any
  // environment is built from it.
  Status() { printerSetting = "/dev/null"; }

  // zebterm in a window of this size, through the handshake, showing Picture().
  void Session(Tmux& terminal, sim::RemotePeer& remote, int width, int height, const Environment& extra = {}) {
    Environment environment = ZebtermEnvironment();
    // Every COM setting is pointed at the given remote, so that a second terminal can run beside
    // the fixture's own with a separate peer.
    for (auto& [name, value] : environment) {
      if (name.rfind("ZEBTERM_COM", 0) == 0) value = remote.SlavePath();
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    ASSERT_TRUE(terminal.Start({ZEBTERM_PATH}, environment, scratch.Path(), width, height));
    ASSERT_TRUE(terminal.WaitForText(TitlePrompt, Patience));
    ASSERT_TRUE(terminal.SendKeys({"Enter"}));
    ASSERT_TRUE(remote.AnswerHandshake(Patience));
    // The picture reaches the last row, where anything drawn below it would show.
    ASSERT_TRUE(remote.ClearScreen() && remote.Text("Kopfzeile") && remote.BrightText() &&
                remote.SetCursor(0, 24) && remote.Text(std::string(78, '\xC4') + "\xD9") && remote.DimText() &&
                remote.SetCursor(10, 11) && remote.Text("Mitte \x84\x94\x81"));
    // "Mitte" belongs to the last text sent, so seeing it means that the drawing before it has
    // been handled too.
    ASSERT_TRUE(terminal.WaitForText("Mitte", Patience));
  }

  // Writes blocks with a pause between them, looking at row 26 after each;
  // true when it showed the transfer while blocks still came.
  bool TransferShowsProgress(int blocks) {
    bool seen = false;
    for (int block = 0; block < blocks; ++block) {
      // Asking for the status after each block stops the loop at the first one that fails.
      if (!peer.WriteBlock(1, static_cast<std::uint16_t>(block), Pattern(block)) || peer.GetStatus() != 0) return false;
      const std::string row = tmux.Row(26);
      // The running form has the file name and a KiB figure but not yet " in ", which appears only
      // in the total shown after the pause.
      if (row.find("BRIEF.TXT " + FromRemote + " ") != std::string::npos && row.find("KiB") != std::string::npos &&
          row.find(" in ") == std::string::npos) {
        seen = true;
      }
      // With 30 blocks these pauses stretch the transfer to at least 1.2 seconds, time enough for
      // the row to be seen while it changes.
      std::this_thread::sleep_for(40ms);
    }
    return seen;
  }

  std::vector<std::string> Picture25(Tmux& terminal) {
    std::vector<std::string> rows = terminal.Rows();
    // Cuts off the status row and what lies below it; a shorter capture is filled up with empty
    // rows.
    rows.resize(25);
    return rows;
  }
};

TEST_F(Status, TheRowBelowThePictureAndTheTitleFollowATransfer) {
  ASSERT_NO_FATAL_FAILURE(Session(tmux, peer, 100, 30));
  const std::vector<std::string> picture = Picture25(tmux);
  // rows[25] is row 26, as the vector counts from 0. The size is tested first because the capture
  // may be shorter than that.
  ASSERT_TRUE(tmux.WaitUntil([](const auto& rows) { return rows.size() >= 26 && rows[25].starts_with("COM1 "); }, Patience));
  const std::string row = tmux.Row(26);
  EXPECT_TRUE(row.starts_with("COM1 " + peer.SlavePath() + " 19200 ")) << row;
  EXPECT_TRUE(row.ends_with(EndHint)) << row;
  const std::string styled = tmux.StyledCapture();
  const std::size_t statusAt = styled.find("COM1 ");
  ASSERT_NE(statusAt, std::string::npos);
  // Goes back to the start of the row, since the attribute's escape sequence stands before the
  // text. If no line end precedes it, rfind() gives npos and adding 1 wraps to 0.
  const std::string styledRow = styled.substr(styled.rfind('\n', statusAt) + 1, 16);
  EXPECT_TRUE(styledRow.find("[2m") != std::string::npos || styledRow.find(";2m") != std::string::npos)
      << "in the terminal's dim attribute";
  EXPECT_LE(Columns(row), 99u) << "never in the last column, where the terminal could scroll";

  ASSERT_TRUE(peer.CreateFile(1, "C:\\BRIEF.TXT"));
  ASSERT_EQ(peer.GetStatus(), 0);
  // 30 blocks of 512 bytes are 15360 bytes, the 15 KiB expected in the total below.
  EXPECT_TRUE(TransferShowsProgress(30)) << tmux.Row(26);
  EXPECT_NE(tmux.Query("#{pane_title}").find("BRIEF.TXT " + FromRemote + " "), std::string::npos)
      << tmux.Query("#{pane_title}");
  // The remote system waits for a key meanwhile: the pause ends all the same.
  ASSERT_TRUE(peer.RequestKey());
  // After the pause the total stands; what does not fit goes whole.
  EXPECT_TRUE(tmux.WaitUntil(
      [](const auto& rows) {
        return rows.size() >= 26 && rows[25].find("BRIEF.TXT " + FromRemote + " 15 KiB in ") != std::string::npos;
      },
      Patience))
      << tmux.Row(26);
  EXPECT_NE(tmux.Query("#{pane_title}").find("15 KiB in "), std::string::npos) << tmux.Query("#{pane_title}");
  EXPECT_EQ(tmux.Row(26).find("Dateien"), std::string::npos) << tmux.Row(26);
  EXPECT_EQ(tmux.Row(26).find("\xe2\x80\xa6"), std::string::npos) << tmux.Row(26);
  ASSERT_TRUE(tmux.SendKeys({"x"}));
  // The key is taken off the line before the next command, so that it cannot be read as the answer
  // to GetStatus().
  ASSERT_EQ(peer.ReceiveByte(Patience), 'x');
  ASSERT_TRUE(peer.CloseFile(1));
  ASSERT_EQ(peer.GetStatus(), 0);
  EXPECT_TRUE(tmux.WaitUntil(
      [](const auto& rows) {
        return rows.size() >= 26 && rows[25].find("Schlie\xc3\x9f" "en #1") != std::string::npos;
      },
      Patience))
      << tmux.Row(26);
  EXPECT_EQ(Picture25(tmux), picture) << "the status never reaches the picture";
  EXPECT_EQ(HostFileBytes(scratch.Path() + "/BRIEF.TXT").size(), 30u * 512);

  ASSERT_TRUE(peer.End());
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_EQ(tmux.Query("#{pane_title}").find("COM1"), std::string::npos) << "the title is given back";
}

TEST_F(Status, AnEightyByTwentyFiveWindowHasNoStatusRowButTheTitle) {
  ASSERT_NO_FATAL_FAILURE(Session(tmux, peer, 80, 25));
  ASSERT_TRUE(peer.CreateFile(1, "BRIEF.TXT") && peer.WriteBlock(1, 0, Pattern(0)));
  ASSERT_EQ(peer.GetStatus(), 0);
  // The title is polled because it may change later than the status reply arrives.
  ASSERT_TRUE(Eventually([&] { return tmux.Query("#{pane_title}").starts_with("COM1 "); }, Patience))
      << tmux.Query("#{pane_title}");
  const std::vector<std::string> rows = tmux.Rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], "Kopfzeile");
  std::string bottom;
  // 78 lines and the corner end in column 79; a byte in column 80 of row 25 would scroll the
  // picture.
  for (int i = 0; i < 78; ++i) bottom += "\xe2\x94\x80";
  EXPECT_EQ(rows[24], bottom + "\xe2\x94\x98") << "the last row is the remote system's alone";
}

// The picture is the remote system's alone: with the status and without it,
// the 25 rows are the same to the attribute.
TEST_F(Status, OffLeavesRowAndTitleAloneAndThePictureIsTheSameEitherWay) {
  ASSERT_NO_FATAL_FAILURE(Session(tmux, peer, 100, 30));
  ASSERT_TRUE(tmux.WaitUntil([](const auto& rows) { return rows.size() >= 26 && rows[25].starts_with("COM1 "); }, Patience));

  sim::RemotePeer quietPeer;
  ASSERT_TRUE(quietPeer.Ok());
  Tmux quiet;
  ASSERT_NO_FATAL_FAILURE(Session(quiet, quietPeer, 100, 30, {{"ZEBTERM_STATUS", "off"}}));
  // Taken before the transfer, so that any change the transfer made to the title would show.
  const std::string titleBefore = quiet.Query("#{pane_title}");
  ASSERT_TRUE(quietPeer.CreateFile(1, "STILL.TXT") && quietPeer.WriteBlock(1, 0, Pattern(0)));
  ASSERT_EQ(quietPeer.GetStatus(), 0);
  std::this_thread::sleep_for(600ms);  // more than the status needs to show itself
  EXPECT_EQ(quiet.Row(26), "") << "nothing below the picture";
  EXPECT_EQ(quiet.Query("#{pane_title}"), titleBefore);
  EXPECT_EQ(quiet.Query("#{pane_title}").find("COM1"), std::string::npos);

  auto styled25 = [](Tmux& terminal) {
    std::string capture = terminal.StyledCapture();
    std::size_t at = 0;
    // After 25 steps the position is the line end of row 25, and the cut drops the status row. The
    // search starts at index 1, so row 1 must not be empty; "Kopfzeile" sees to that.
    for (int row = 0; row < 25 && at != std::string::npos; ++row) at = capture.find('\n', at + 1);
    return capture.substr(0, at);
  };
  EXPECT_EQ(styled25(tmux), styled25(quiet));
  ASSERT_TRUE(quietPeer.End());
  EXPECT_EQ(quiet.WaitForExit(Patience), 0);
}

TEST_F(Status, AnUnknownSettingIsRefusedBeforeTheTitleScreen) {
  moreEnvironment = {{"ZEBTERM_STATUS", "leise"}};
  ASSERT_TRUE(tmux.Start({ZEBTERM_PATH}, ZebtermEnvironment(), scratch.Path()));
  EXPECT_EQ(tmux.WaitForExit(Patience), 1);
  EXPECT_TRUE(tmux.WaitForText("ZEBTERM_STATUS=leise ist nicht erlaubt", Patience)) << Picture();
  // zebterm has ended and its message is on the screen, so one look without waiting is enough here
  // and below.
  EXPECT_TRUE(tmux.WaitForText("ZEBTERM_STATUS=off", 0ms)) << Picture();
  EXPECT_FALSE(tmux.WaitForText("Terminalprogramm", 0ms));
}

}  // namespace
}  // namespace e2e
