// The serial adapter unplugged mid-session and plugged in again, end to end:
// the real zebterm in tmux, its COM1 a link (as /dev/serial/by-id/... names an
// adapter) to a pty whose other end plays the remote system.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Shell(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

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

class LineOutage : public testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    static int counter = 0;
    socket_ = "zebline-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    directory_ = fs::temp_directory_path() / socket_;
    fs::create_directories(directory_);
    link_ = directory_ / "usb-zeb68-if00-port0";
  }

  void TearDown() override {
    if (socket_.empty()) return;
    Tmux("kill-server");
    fs::remove_all(directory_);
  }

  std::string Tmux(const std::string& arguments) {
    return Shell("env LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null " + arguments);
  }
  std::string Pane(const std::string& format) {
    std::string value = Tmux("display -p '" + format + "'");
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream in(Tmux("capture-pane -p"));
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
  }
  std::vector<std::string> Picture() {
    auto rows = Rows();
    rows.resize(25);
    return rows;
  }
  // Lines the terminal wrapped are joined.
  bool ScreenHas(const std::string& text) { return Tmux("capture-pane -p -J").find(text) != std::string::npos; }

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
    std::ofstream(script) << "cd '" << directory_.string() << "'\n"
                          << "export TERM=" << term << " ZEBTERM_COM1='" << link_.string() << "' ZEBTERM_LPT1='"
                          << (directory_ / "lpt1.txt").string() << "'\n"
                          << "sh -c 'echo $$ > zebterm.pid; exec \"$0\" 1 19200' '" << ZEBTERM_PROGRAM << "'\n"
                          << "echo \"DONE $?\"\n"
                          << "sleep 60\n";
    Tmux("new-session -d -x 80 -y " + std::to_string(rows) + " 'sh " + script.string() + "'");
    ASSERT_TRUE(Eventually([this] { return ScreenHas("Terminalprogramm"); })) << Tmux("capture-pane -p");
    Tmux("send-keys Enter");
    ASSERT_EQ(remote.Receive(3000ms), 0x0D);
    remote.Send("\r");
    remote.Send("\x0c" "Hallo vom ZEB68\r\n\xb3 Zeile zwei");
    ASSERT_TRUE(Eventually([this] { return ScreenHas("Zeile zwei"); })) << Tmux("capture-pane -p");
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

  bool TitleTellsOfTheOutage() { return Pane("#{pane_title}").find("unterbrochen") != std::string::npos; }

  std::string socket_;
  fs::path directory_;
  fs::path link_;
  pid_t pid_ = 0;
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
  std::string titleBefore = Pane("#{pane_title}");

  Unplug(first);
  ASSERT_TRUE(Eventually([this] { return TitleTellsOfTheOutage(); })) << Pane("#{pane_title}");
  EXPECT_EQ(Pane("#{pane_title}"),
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

  Remote second;
  PlugIn(second);
  ASSERT_TRUE(Eventually([this] { return !TitleTellsOfTheOutage(); })) << Pane("#{pane_title}");
  EXPECT_EQ(Pane("#{pane_title}"), titleBefore);  // tmux keeps a title stack
  if (GetParam().rows > 25) {
    EXPECT_EQ(Rows().at(25), "");
  }
  second.Send(" - wieder da");
  EXPECT_TRUE(Eventually([this] { return ScreenHas("Zeile zwei - wieder da"); })) << Tmux("capture-pane -p");

  // SO ends the session as the remote system ends it.
  second.Send("\x0e");
  EXPECT_TRUE(Eventually([this] { return ScreenHas("DONE 0"); })) << Tmux("capture-pane -p");
}

INSTANTIATE_TEST_SUITE_P(Windows, LineOutageIn,
                         testing::Values(Window{"screen", 25}, Window{"tmux-256color", 30}),
                         [](const testing::TestParamInfo<Window>& window) {
                           return std::to_string(window.param.rows) + "rows";
                         });

TEST_F(LineOutage, TerminationSignalWhileTheAdapterIsAwayEndsZebtermAndGivesTheTitleBack) {
  Remote remote;
  StartSession(remote, "screen", 25);
  if (HasFatalFailure()) return;
  std::string titleBefore = Pane("#{pane_title}");
  Unplug(remote);
  ASSERT_TRUE(Eventually([this] { return TitleTellsOfTheOutage(); })) << Pane("#{pane_title}");
  kill(pid_, SIGTERM);
  EXPECT_TRUE(Eventually([this] { return ScreenHas("DONE 143"); })) << Tmux("capture-pane -p");
  EXPECT_EQ(Pane("#{pane_title}"), titleBefore);
  EXPECT_TRUE(ScreenHas("ausgefallen: Ger\xc3\xa4t getrennt")) << Tmux("capture-pane -p");
  EXPECT_TRUE(ScreenHas("Zeile zwei"));
}

}  // namespace
