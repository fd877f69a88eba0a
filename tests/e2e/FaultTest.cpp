// zebterm ended by a signal at each kind of wait, and a disk that fills up
// or turns read-only under its file commands: the terminal comes back
// usable, and the files hold what the remote system completed, no more.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The pane's shell starts zebterm (under the given wrapper words), notes its
// process id, and after it has ended prints its exit code and the terminal's
// line discipline as stty reports it.
const char* const PaneScript = R"script(sh -c 'echo $$ > "$ZEB_PIDFILE"; exec "$@"' sh "$@"
rc=$?
echo "EXIT $rc"
echo "MODES $(stty -a | tr ' ;' '\n\n' | grep -x -E -e '-?(icanon|echo)' | tr '\n' ' ')"
)script";

std::string FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

sim::Block Filled(char byte) {
  sim::Block block;
  block.fill(static_cast<std::uint8_t>(byte));
  return block;
}

std::string Text(const sim::Block& block) { return {block.begin(), block.end()}; }

class Fault : public ZebtermSession {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ZebtermSession::SetUp());
    ASSERT_TRUE(fs::create_directory(drive));
  }

  // zebterm in drive C (a directory of its own, so that nothing of the test
  // shows in the file dialog), up to its title screen.
  void StartWrapped(const std::vector<std::string>& wrapper) {
    std::vector<std::string> argv{"sh", "-c", PaneScript, "sh"};
    argv.insert(argv.end(), wrapper.begin(), wrapper.end());
    argv.push_back(ZEBTERM_PATH);
    Environment environment = ZebtermEnvironment();
    environment.emplace_back("ZEB_PIDFILE", pidFile.string());
    ASSERT_TRUE(tmux.Start(argv, environment, drive.string()));
    ASSERT_TRUE(tmux.WaitForText(TitlePrompt, Patience)) << Picture();
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
  }

  void ConnectWrapped(const std::vector<std::string>& wrapper = {}) {
    ASSERT_NO_FATAL_FAILURE(StartWrapped(wrapper));
    ASSERT_TRUE(tmux.SendKeys({"Enter"}));
    ASSERT_TRUE(peer.AnswerHandshake(Patience));
    ASSERT_TRUE(peer.ClearScreen());
  }

  ::testing::AssertionResult StatusIs(std::uint8_t expected) {
    std::optional<std::uint8_t> status = peer.GetStatus(Patience);
    if (status == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "status " << (status ? std::to_string(*status) : "none") << ", expected "
                                         << int{expected};
  }

  // The shell's lines after zebterm: its exit code and the line discipline.
  ::testing::AssertionResult EndedWith(int code) {
    const std::string exit = "EXIT " + std::to_string(code);
    if (!tmux.WaitForText("MODES", Patience)) {
      return ::testing::AssertionFailure() << "the shell did not come back\n" << Picture();
    }
    auto rows = tmux.RowsWithHistory();
    auto exitRow = std::find(rows.begin(), rows.end(), exit);
    if (exitRow == rows.end()) return ::testing::AssertionFailure() << "no \"" << exit << "\"\n" << Picture();
    auto modes = std::find_if(rows.begin(), rows.end(), [](const std::string& row) { return row.rfind("MODES", 0) == 0; });
    if (modes == rows.end() || *modes != "MODES icanon echo") return ::testing::AssertionFailure() << "terminal not restored\n" << Picture();
    return ::testing::AssertionSuccess();
  }

  // These rows, in this order, above the shell's lines.
  ::testing::AssertionResult PictureStaysAbove(const std::vector<std::string>& picture) {
    auto rows = tmux.RowsWithHistory();
    auto exitRow = std::find_if(rows.begin(), rows.end(), [](const std::string& row) { return row.rfind("EXIT", 0) == 0; });
    auto at = rows.begin();
    for (const std::string& wanted : picture) {
      at = std::find(at, exitRow, wanted);
      if (at == exitRow) return ::testing::AssertionFailure() << "\"" << wanted << "\" is not above the prompt\n" << Picture();
    }
    return ::testing::AssertionSuccess();
  }

  fs::path drive = fs::path(scratch.Path()) / "c";
  fs::path pidFile = fs::path(scratch.Path()) / "zebterm.pid";
  pid_t pid = 0;
};

// Where zebterm waits when the signal comes.
enum class Point { Title, ByteLoop, KeyRequest, Dialog, InsideWriteBlock };

struct SignalCase {
  Point point;
  int signal;
  const char* name;
};

class SignalAt : public Fault, public ::testing::WithParamInterface<SignalCase> {
 protected:
  // Brings zebterm to the point; gives the rows it must leave on the screen.
  std::vector<std::string> Reach(Point point) {
    if (point == Point::Title) {
      StartWrapped({});
      return {"                     ZEB 68  Terminalprogramm", "                 " + TitlePrompt};
    }
    ConnectWrapped();
    if (HasFatalFailure()) return {};
    EXPECT_TRUE(peer.Text("Zeile vor dem Signal\r\n") && peer.SetCursor(0, 23) && peer.Text("Zeile 24") && peer.SetCursor(0, 1));
    EXPECT_TRUE(peer.CreateFile(0, "TEIL.DAT") && peer.WriteBlock(0, 0, Filled('a')) && peer.WriteBlock(0, 1, Filled('b')));
    EXPECT_TRUE(StatusIs(0));
    switch (point) {
      case Point::KeyRequest:
        EXPECT_TRUE(peer.RequestKey());
        break;
      case Point::Dialog:
        EXPECT_TRUE(peer.CloseFile(0) && peer.BeginSelectFile(Patience));
        EXPECT_TRUE(tmux.WaitForText("<A>    TEIL.DAT", Patience)) << Picture();
        return {"                       Auswahl von Dateien", "<A>    TEIL.DAT"};
      case Point::InsideWriteBlock: {
        // The command, its arguments and part of the data: the block is not complete.
        sim::Bytes part{0x11, 0x04, 0x00, 0x00, 0x02};
        part.insert(part.end(), 200, 'c');
        EXPECT_TRUE(peer.Send(part));
        break;
      }
      default:
        break;
    }
    EXPECT_TRUE(tmux.WaitForText("Zeile vor dem Signal", Patience)) << Picture();
    return {"Zeile vor dem Signal", "Zeile 24"};
  }
};

TEST_P(SignalAt, EndsWith128PlusTheSignalRestoresTheTerminalAndKeepsOnlyWholeBlocks) {
  const std::vector<std::string> picture = Reach(GetParam().point);
  if (HasFailure()) return;
  std::this_thread::sleep_for(300ms);  // zebterm settles in its wait, having taken every byte
  ASSERT_EQ(kill(pid, GetParam().signal), 0);
  EXPECT_TRUE(EndedWith(128 + GetParam().signal));
  EXPECT_TRUE(PictureStaysAbove(picture));
  EXPECT_TRUE(peer.Unasked(200ms).empty()) << "nothing goes out on the way out";
  if (GetParam().point != Point::Title) {
    EXPECT_EQ(FileText(drive / "TEIL.DAT"), Text(Filled('a')) + Text(Filled('b')));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Points, SignalAt,
    ::testing::Values(SignalCase{Point::Title, SIGTERM, "TitleTerm"}, SignalCase{Point::Title, SIGHUP, "TitleHup"},
                      SignalCase{Point::ByteLoop, SIGTERM, "ByteLoopTerm"}, SignalCase{Point::ByteLoop, SIGHUP, "ByteLoopHup"},
                      SignalCase{Point::KeyRequest, SIGTERM, "KeyRequestTerm"},
                      SignalCase{Point::KeyRequest, SIGHUP, "KeyRequestHup"},
                      SignalCase{Point::Dialog, SIGTERM, "DialogTerm"}, SignalCase{Point::Dialog, SIGHUP, "DialogHup"},
                      SignalCase{Point::InsideWriteBlock, SIGTERM, "InsideWriteBlockTerm"},
                      SignalCase{Point::InsideWriteBlock, SIGHUP, "InsideWriteBlockHup"}),
    [](const ::testing::TestParamInfo<SignalCase>& signalCase) { return std::string(signalCase.param.name); });

// A file size limit stands in for a full disk: the write that crosses it
// keeps what fits and reports 101, and zebterm lives on (the kernel's
// SIGXFSZ would otherwise end it).
TEST_F(Fault, DiskFullDuringWriteBlockKeepsTheFittingPartAndReports101) {
  ASSERT_NO_FATAL_FAILURE(ConnectWrapped({"prlimit", "--fsize=1300"}));
  ASSERT_TRUE(peer.CreateFile(3, "VOLL.DAT"));
  ASSERT_TRUE(StatusIs(0));
  ASSERT_TRUE(peer.WriteBlock(3, 0, Filled('a')) && peer.WriteBlock(3, 1, Filled('b')));
  EXPECT_TRUE(StatusIs(0));
  ASSERT_TRUE(peer.WriteBlock(3, 2, Filled('c')));
  EXPECT_TRUE(StatusIs(101));
  ASSERT_TRUE(peer.WriteBlock(3, 3, Filled('d')));
  EXPECT_TRUE(StatusIs(101)) << "nothing of a block beyond the limit fits";
  EXPECT_EQ(FileText(drive / "VOLL.DAT"), Text(Filled('a')) + Text(Filled('b')) + std::string(276, 'c'));

  std::optional<sim::Block> tail = peer.ReadBlock(3, 2, Patience);
  ASSERT_TRUE(tail);
  EXPECT_EQ(Text(*tail), std::string(276, 'c') + std::string(236, '\0'));
  EXPECT_TRUE(StatusIs(100));
  ASSERT_TRUE(peer.Text("weiter"));
  EXPECT_TRUE(peer.ScreenSize(Patience)) << "the terminal goes on";
  ASSERT_TRUE(peer.End());
  EXPECT_TRUE(EndedWith(0));
}

// A drive that turns read-only in the middle of a session, as a write
// protected disk: reading still works, writing, creating and erasing give
// 150, and the file stays as it was. Needs a private mount namespace.
TEST_F(Fault, ReadOnlyDriveFailsWriteBlockWith150AndLeavesTheFile) {
  const std::vector<std::string> tryReadOnly{"unshare", "-m", "sh", "-c",
                                             "mount --bind \"$0\" \"$0\" && mount -o remount,ro,bind \"$0\" \"$0\"",
                                             drive.string()};
  if (RunCommand(tryReadOnly, Patience).exitCode != 0) {
    GTEST_SKIP() << "no read-only bind mount in a private mount namespace here (needs root, unshare -m and mount)";
  }
  std::ofstream(drive / "ALT.DAT", std::ios::binary) << Text(Filled('a')) << Text(Filled('b'));
  ASSERT_NO_FATAL_FAILURE(ConnectWrapped({"unshare", "-m", "sh", "-c", "mount --bind . . && exec \"$0\""}));
  CommandResult remount = RunCommand({"nsenter", "-t", std::to_string(pid), "-m", "mount", "-o", "remount,ro,bind",
                                      drive.string()},
                                     Patience);
  ASSERT_EQ(remount.exitCode, 0) << "the drive could not be made read-only under zebterm";

  ASSERT_TRUE(peer.OpenFile(0, "ALT.DAT"));
  EXPECT_TRUE(StatusIs(0)) << "a read-only disk can still be read";
  std::optional<sim::Block> first = peer.ReadBlock(0, 0, Patience);
  ASSERT_TRUE(first);
  EXPECT_EQ(Text(*first), Text(Filled('a')));
  ASSERT_TRUE(peer.WriteBlock(0, 1, Filled('x')) && peer.WriteBlock(0, 5, Filled('y')));
  EXPECT_TRUE(StatusIs(150));
  ASSERT_TRUE(peer.CreateFile(1, "NEU.DAT"));
  EXPECT_TRUE(StatusIs(150));
  ASSERT_TRUE(peer.EraseFile(0));
  EXPECT_TRUE(StatusIs(150));
  EXPECT_EQ(FileText(drive / "ALT.DAT"), Text(Filled('a')) + Text(Filled('b')));
  EXPECT_FALSE(fs::exists(drive / "NEU.DAT"));
  EXPECT_TRUE(peer.ScreenSize(Patience)) << "the terminal goes on";
  ASSERT_TRUE(peer.End());
  EXPECT_TRUE(EndedWith(0));
}

}  // namespace
}  // namespace e2e
