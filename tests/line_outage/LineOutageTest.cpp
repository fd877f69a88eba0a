// The serial adapter unplugged mid-session and plugged in again, end to end:
// the real zebterm in tmux, its COM1 a link (as /dev/serial/by-id/... names an
// adapter) to a pty whose other end plays the remote system.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/NeededProgram.h"
#include "tools/tmux/ScratchDirectory.h"
#include "tools/tmux/Tmux.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;
using e2e::Eventually;

constexpr e2e::Millis Patience = 5s;

// The remote system's end of a pty.
class Remote {
 public:
  Remote() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slave_ = ptsname(master_);
  }
  ~Remote() { Unplug(); }
  Remote(const Remote&) = delete;
  Remote& operator=(const Remote&) = delete;

  const std::string& Slave() const { return slave_; }
  void Unplug() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void Send(const std::string& bytes) const { [[maybe_unused]] auto put = write(master_, bytes.data(), bytes.size()); }
  // The next byte zebterm sends, or -1 after the time limit.
  int Receive(std::chrono::milliseconds limit) const {
    pollfd ready{master_, POLLIN, 0};
    unsigned char byte = 0;
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0 || read(master_, &byte, 1) != 1) return -1;
    return byte;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

// How to end zebterm, in the title and below the picture while nothing more urgent stands there.
const std::string EndHint = "Ende: ~. nach Enter";

class LineOutage : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(e2e::Runnable("zebterm", ZEBTERM_PROGRAM));
    ASSERT_TRUE(e2e::Tmux::Available()) << e2e::NoTmux;
    ASSERT_FALSE(scratch_.Path().empty());
    directory_ = scratch_.Path();
    link_ = directory_ / "usb-zeb68-if00-port0";
  }

  std::vector<std::string> Rows() { return tmux_.Rows(); }
  std::vector<std::string> Picture() {
    auto rows = Rows();
    rows.resize(25);
    return rows;
  }
  std::string Screen() {
    std::string screen;
    for (const std::string& row : Rows()) screen += row + "\n";
    return screen;
  }
  // Lines the terminal wrapped are joined.
  bool ScreenHas(const std::string& text) {
    auto rows = tmux_.JoinedRows();
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.find(text) != std::string::npos; });
  }
  bool ScreenShows(const std::string& text) { return Eventually([&] { return ScreenHas(text); }, Patience); }
  std::string Title() { return tmux_.Query("#{pane_title}"); }

  void PlugIn(const Remote& remote) {
    fs::path fresh = link_.string() + ".new";
    fs::create_symlink(remote.Slave(), fresh);
    fs::rename(fresh, link_);
  }
  // As udev takes the link away with the adapter.
  void Unplug(Remote& remote) {
    remote.Unplug();
    fs::remove(link_);
  }

  // zebterm in a window of the given size, past its title screen and handshake.
  void StartSession(Remote& remote, const std::string& term, int rows) {
    PlugIn(remote);
    fs::path script = directory_ / "run.sh";
    std::ofstream(script) << "sh -c 'echo $$ > zebterm.pid; exec \"$0\" 1 19200' '" << ZEBTERM_PROGRAM << "'\n"
                          << "echo \"DONE $?\"\n"
                          << "sleep 60\n";
    const e2e::Environment environment{{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"TERM", term},
                                       {"ZEBTERM_COM1", link_.string()},
                                       {"ZEBTERM_LPT1", (directory_ / "lpt1.txt").string()}};
    ASSERT_TRUE(tmux_.Start({"sh", script.string()}, environment, directory_.string(), 80, rows));
    ASSERT_TRUE(ScreenShows("Terminalprogramm")) << Screen();
    ASSERT_TRUE(tmux_.SendKeys({"Enter"}));
    ASSERT_EQ(remote.Receive(3000ms), 0x0D);
    remote.Send("\r");
    remote.Send("\x0c" "Hallo vom ZEB68\r\n\xb3 Zeile zwei");
    ASSERT_TRUE(ScreenShows("Zeile zwei")) << Screen();
    std::ifstream(directory_ / "zebterm.pid") >> pid_;
    ASSERT_GT(pid_, 0);
  }

  // Processor time of zebterm so far, in clock ticks.
  long CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stol(field);
      if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
  }

  bool TitleTellsOfTheOutage() { return Title().find("unterbrochen") != std::string::npos; }

  // A pty under the number that a closed one had, as a replugged adapter
  // comes back as itself: the kernel gives the lowest free number out first.
  // Null when others took it meanwhile.
  Remote* Again(const std::string& number) {
    for (auto until = std::chrono::steady_clock::now() + Patience; std::chrono::steady_clock::now() < until;) {
      auto fresh = std::make_unique<Remote>();
      if (fresh->Slave() == number) return spares_.emplace_back(std::move(fresh)).get();
      std::this_thread::sleep_for(10ms);  // another program holds it: wait until it lets go
    }
    return nullptr;
  }

  e2e::ScratchDirectory scratch_{"zebline-"};
  e2e::Tmux tmux_;
  fs::path directory_;
  fs::path link_;
  pid_t pid_ = 0;
  std::vector<std::unique_ptr<Remote>> spares_;
};

struct Window {
  const char* term;
  int rows;
};

class LineOutageIn : public LineOutage, public testing::WithParamInterface<Window> {};

TEST_P(LineOutageIn, NoticeStaysOffThePictureAndTheSessionGoesOnAfterThePlugComesBack) {
  Remote first;
  StartSession(first, GetParam().term, GetParam().rows);
  if (HasFatalFailure()) return;
  const auto before = Picture();
  ASSERT_FALSE(TitleTellsOfTheOutage());
  // The status names the port once the session has it.
  ASSERT_TRUE(Eventually([this] { return Title() == "COM1 \xc2\xb7 " + EndHint; }, Patience)) << Title();
  const std::string titleBefore = Title();
  auto statusRow = [this] { return Rows().at(25); };
  const bool statusRowShown = GetParam().rows > 25;
  std::string rowBefore;
  if (statusRowShown) {
    rowBefore = statusRow();
    EXPECT_TRUE(rowBefore.starts_with("COM1 " + link_.string() + " ")) << rowBefore;
    EXPECT_TRUE(rowBefore.ends_with(EndHint)) << rowBefore;
  }

  const std::string number = first.Slave();
  Unplug(first);
  ASSERT_TRUE(Eventually([this] { return TitleTellsOfTheOutage(); }, Patience)) << Title();
  EXPECT_EQ(Title(),
            "zebterm: Verbindung zu " + link_.string() + " unterbrochen \xe2\x80\x93 warte auf das Ger\xc3\xa4t");
  long ticks = CpuTicks();
  std::this_thread::sleep_for(2s);
  ticks = CpuTicks() - ticks;
  RecordProperty("cpu_ticks_over_2s_outage", std::to_string(ticks));
  EXPECT_LE(ticks * 1000 / sysconf(_SC_CLK_TCK), 60) << ticks << " ticks";  // under 3 % of a core
  EXPECT_EQ(Picture(), before);
  auto rows = Rows();
  if (GetParam().rows > 25) {
    ASSERT_GT(rows.size(), 25u);
    EXPECT_NE(rows[25].find("unterbrochen"), std::string::npos) << rows[25];
  }

  Remote* second = Again(number);
  ASSERT_NE(second, nullptr) << "no pty under " << number << " again";
  PlugIn(*second);
  ASSERT_TRUE(Eventually([this] { return !TitleTellsOfTheOutage(); }, Patience)) << Title();
  EXPECT_EQ(Title(), titleBefore);  // the notice gave way to the status
  if (statusRowShown) {
    EXPECT_EQ(statusRow(), rowBefore);
  }
  second->Send(" - wieder da");
  EXPECT_TRUE(ScreenShows("Zeile zwei - wieder da")) << Screen();

  // SO ends the session as the remote system ends it.
  second->Send("\x0e");
  EXPECT_TRUE(ScreenShows("DONE 0")) << Screen();
}

INSTANTIATE_TEST_SUITE_P(Windows, LineOutageIn,
                         testing::Values(Window{"screen", 25}, Window{"tmux-256color", 30}),
                         [](const testing::TestParamInfo<Window>& window) {
                           return std::to_string(window.param.rows) + "rows";
                         });

// The outage cuts a WriteBlock after 300 of its 512 data bytes. What the
// remote system sends after the reconnect are new commands, not the rest of
// that block: no part of block 3 lands, and the line stays in step.
TEST_F(LineOutage, ACommandTheOutageCutIsDroppedWholeAndTheCommandsAfterTheReconnectAreServed) {
  Remote first;
  StartSession(first, "screen", 25);
  if (HasFatalFailure()) return;
  first.Send("\x11\x06\x00\x09"s + "BLOCK.DAT\x11\x09");
  ASSERT_EQ(first.Receive(3000ms), 0);
  first.Send("\x11\x04\x00\x00\x03"s + std::string(300, 'D'));
  std::this_thread::sleep_for(300ms);  // zebterm takes them before the plug is pulled
  const std::string number = first.Slave();
  Unplug(first);
  ASSERT_TRUE(Eventually([this] { return TitleTellsOfTheOutage(); }, Patience)) << Title();

  Remote* second = Again(number);
  ASSERT_NE(second, nullptr) << "no pty under " << number << " again";
  PlugIn(*second);
  ASSERT_TRUE(Eventually([this] { return !TitleTellsOfTheOutage(); }, Patience)) << Title();
  second->Send("\x11\x00\x11\x09"s);
  EXPECT_EQ(second->Receive(3000ms), 79);
  EXPECT_EQ(second->Receive(3000ms), 24);
  EXPECT_EQ(second->Receive(3000ms), 0) << "the status of the create: the cut block left none";
  second->Send("\x11\x04\x00\x00\x00"s + std::string(512, 'E') + "\x11\x09");
  EXPECT_EQ(second->Receive(3000ms), 0);
  second->Send("\x11\x07\x00\x11\x09"s);
  EXPECT_EQ(second->Receive(3000ms), 0);
  std::ifstream file(directory_ / "BLOCK.DAT", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(bytes == std::string(512, 'E')) << bytes.size() << " bytes, from " << int{bytes.empty() ? 0 : bytes[0]};
  second->Send("\x0e");
  EXPECT_TRUE(ScreenShows("DONE 0")) << Screen();
}

// Another pty under the adapter's name is not the device that went away: it
// is left alone, and the notice says so. The device itself, under its number
// again, is taken back.
TEST_F(LineOutage, AnotherDeviceUnderTheNameIsLeftAloneAndTheSameOneIsTakenBack) {
  Remote first;
  StartSession(first, "screen", 25);
  if (HasFatalFailure()) return;
  const std::string number = first.Slave();
  Remote other;  // opened while the first is still there, so its number differs
  ASSERT_NE(other.Slave(), number);
  Unplug(first);
  ASSERT_TRUE(Eventually([this] { return TitleTellsOfTheOutage(); }, Patience)) << Title();
  PlugIn(other);
  const std::string stranger = "anderes Ger\xc3\xa4t unter " + link_.string();
  ASSERT_TRUE(Eventually([&] { return Title().find(stranger) != std::string::npos; }, Patience)) << Title();
  other.Send("fremd");
  EXPECT_FALSE(Eventually([this] { return ScreenHas("fremd"); }, 700ms));
  EXPECT_TRUE(TitleTellsOfTheOutage());

  Remote* same = Again(number);
  ASSERT_NE(same, nullptr) << "no pty under " << number << " again";
  PlugIn(*same);
  ASSERT_TRUE(Eventually([this] { return !TitleTellsOfTheOutage(); }, Patience)) << Title();
  same->Send(" - wieder da");
  EXPECT_TRUE(ScreenShows("Zeile zwei - wieder da")) << Screen();
  same->Send("\x0e");
  EXPECT_TRUE(ScreenShows("DONE 0")) << Screen();
}

TEST_F(LineOutage, TerminationSignalWhileTheAdapterIsAwayEndsZebtermAndGivesTheTitleBack) {
  Remote remote;
  StartSession(remote, "screen", 25);
  if (HasFatalFailure()) return;
  // The title a pane has until its program sets one.
  const std::string titleBefore = tmux_.Query("#{host}");
  Unplug(remote);
  ASSERT_TRUE(Eventually([this] { return TitleTellsOfTheOutage(); }, Patience)) << Title();
  kill(pid_, SIGTERM);
  EXPECT_TRUE(ScreenShows("DONE 143")) << Screen();
  EXPECT_EQ(Title(), titleBefore);  // tmux keeps a title stack
  EXPECT_TRUE(ScreenHas("ausgefallen: Ger\xc3\xa4t getrennt")) << Screen();
  EXPECT_TRUE(ScreenHas("Zeile zwei"));
}

}  // namespace
