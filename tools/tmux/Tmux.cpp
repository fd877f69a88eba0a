#include "tools/tmux/Tmux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// Everything is prepared before the fork, so the child only duplicates and executes.
struct Prepared {
  std::vector<char*> args;
  std::vector<char*> environment;
};

Prepared Prepare(const std::vector<std::string>& argv) {
  Prepared prepared;
  for (const std::string& arg : argv) prepared.args.push_back(const_cast<char*>(arg.c_str()));
  prepared.args.push_back(nullptr);
  // A test run inside tmux must not talk to the user's server.
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "TMUX=", 5) != 0) prepared.environment.push_back(*variable);
  }
  prepared.environment.push_back(nullptr);
  return prepared;
}

[[noreturn]] void ExecQuietly(Prepared& prepared, int out, int null) {
  dup2(out, 1);
  dup2(null, 0);
  dup2(null, 2);
  execvpe(prepared.args[0], prepared.args.data(), prepared.environment.data());
  _exit(127);
}

// Words quoted for the shell that tmux hands the pane's command to.
std::string ShellQuoted(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

std::vector<std::string> SplitRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    rows.push_back(line);
  }
  return rows;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, Millis timeout) {
  CommandResult result;
  int pipeFds[2];
  if (argv.empty() || pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  Prepared prepared = Prepare(argv);
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) ExecQuietly(prepared, pipeFds[1], null);
  close(pipeFds[1]);
  if (null >= 0) close(null);
  const auto deadline = Clock::now() + timeout;
  for (bool open = pid > 0; open;) {
    auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    pollfd ready{pipeFds[0], POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) break;
    char chunk[8192];
    ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
    if (got > 0) result.out.append(chunk, static_cast<std::size_t>(got));
    open = got > 0 || (got < 0 && errno == EINTR);
  }
  close(pipeFds[0]);
  if (pid <= 0) return result;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return result;
    }
    std::this_thread::sleep_for(Millis(2));
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

bool Eventually(const std::function<bool()>& condition, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(Millis(20));
  }
}

bool Tmux::Available() { return RunCommand({"tmux", "-V"}, Millis(5000)).exitCode == 0; }

Tmux::Tmux() {
  static std::atomic<int> count{0};
  socket_ = "zeb-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++);
}

Tmux::~Tmux() {
  if (!started_) return;
  // The server leaves its socket behind; it is ours to remove.
  std::string socketPath = Tmux_({"display-message", "-p", "#{socket_path}"}).out;
  if (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
  Tmux_({"kill-server"});
  if (socketPath.find(socket_) != std::string::npos) unlink(socketPath.c_str());
}

CommandResult Tmux::Tmux_(std::vector<std::string> arguments, Millis timeout) {
  arguments.insert(arguments.begin(), {"tmux", "-u", "-L", socket_, "-f", "/dev/null"});
  return RunCommand(arguments, timeout);
}

bool Tmux::Start(const std::vector<std::string>& argv, const Environment& environment, const std::string& directory,
                 int width, int height) {
  // The keeper holds the pane until tmux has read all the program wrote (see
  // PaneKeeper.cpp). Settings of the developer's own zebterm stay out of the tests.
  std::vector<std::string> command{ZEB_PANE_KEEPER, "env"};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "ZEBTERM_", 8) == 0) {
      command.insert(command.end(), {"-u", std::string(*variable).substr(0, std::strcspn(*variable, "="))});
    }
  }
  for (const auto& [name, value] : environment) command.push_back(std::string(name).append("=").append(value));
  command.insert(command.end(), argv.begin(), argv.end());
  // The options come before the session, so even a program that ends at
  // once leaves its pane, without a message of tmux's own in the picture.
  std::vector<std::string> arguments{"set-option", "-g", "remain-on-exit", "on", ";",
                                     "set-option", "-g", "remain-on-exit-format", "", ";",
                                     "set-option", "-g", "status", "off", ";"};
  for (const auto& [name, value] : options_) arguments.insert(arguments.end(), {"set-option", "-g", name, value, ";"});
  arguments.insert(arguments.end(),
                   {"new-session", "-d", "-s", "main", "-x", std::to_string(width), "-y", std::to_string(height)});
  if (!directory.empty()) arguments.insert(arguments.end(), {"-c", directory});
  arguments.push_back(ShellQuoted(command));
  started_ = true;
  return Tmux_(arguments).exitCode == 0;
}

bool Tmux::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments{"send-keys", "-t", "main"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  return Tmux_(arguments).exitCode == 0;
}

// "--" keeps a text that starts with '-' from being read as options; tmux
// takes an argument that ends in ';' as the end of its command unless the
// ';' is escaped.
bool Tmux::SendText(const std::string& text) {
  std::string literal = text;
  if (!literal.empty() && literal.back() == ';') literal.insert(literal.size() - 1, "\\");
  return Tmux_({"send-keys", "-t", "main", "-l", "--", literal}).exitCode == 0;
}

bool Tmux::Resize(int width, int height) {
  return Tmux_({"resize-window", "-t", "main", "-x", std::to_string(width), "-y", std::to_string(height)}).exitCode == 0;
}

bool Tmux::PipeOutputTo(const std::string& path) {
  return Tmux_({"pipe-pane", "-o", "-t", "main", "cat >> " + ShellQuoted({path})}).exitCode == 0;
}

std::vector<std::string> Tmux::Rows() { return SplitRows(Tmux_({"capture-pane", "-p", "-t", "main"}).out); }

std::vector<std::string> Tmux::RowsWithHistory() {
  return SplitRows(Tmux_({"capture-pane", "-p", "-S", "-", "-t", "main"}).out);
}

std::vector<std::string> Tmux::JoinedRows() {
  return SplitRows(Tmux_({"capture-pane", "-p", "-J", "-t", "main"}).out);
}

std::string Tmux::Row(int row) {
  auto rows = Rows();
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : std::string();
}

std::string Tmux::StyledCapture() { return Tmux_({"capture-pane", "-p", "-e", "-t", "main"}).out; }

std::string Tmux::Query(const std::string& format) {
  std::string out = Tmux_({"display-message", "-p", "-t", "main", format}).out;
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

Tmux::Position Tmux::Cursor() {
  std::istringstream values(Query("#{cursor_x} #{cursor_y}"));
  Position position;
  values >> position.column >> position.row;
  return {position.column + 1, position.row + 1};
}

bool Tmux::WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done, Millis timeout) {
  return Eventually([&] { return done(Rows()); }, timeout);
}

bool Tmux::WaitForText(const std::string& text, Millis timeout) {
  return WaitUntil(
      [&](const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
          if (row.find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

namespace {

// What tmux knows of a pane's end, asked in one go so the parts agree.
// tmux learns of the end twice, in no fixed order: the pane is dead once its
// terminal is closed, and the status is there once the child has been
// reaped. Until both have happened the status may be missing.
constexpr const char* PaneEndFormat = "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}";

struct PaneEnd {
  bool dead = false;
  std::optional<int> status;
  bool signalled = false;
};

std::optional<int> Number(const std::string& text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

PaneEnd ReadPaneEnd(const std::string& answer) {
  PaneEnd end;
  std::size_t first = answer.find(':');
  std::size_t second = first == std::string::npos ? first : answer.find(':', first + 1);
  if (second == std::string::npos) return end;
  end.dead = answer.substr(0, first) == "1";
  end.status = Number(answer.substr(first + 1, second - first - 1));
  end.signalled = !answer.substr(second + 1).empty();
  return end;
}

}  // namespace

bool Tmux::Ended() {
  PaneEnd end = ReadPaneEnd(Query(PaneEndFormat));
  return end.dead || end.status || end.signalled;
}

// A tmux built with libutempter has a handler of utempter's own for SIGCHLD
// while it starts a pane; a program that ends in that moment is never
// reaped, and its status never known, until the next SIGCHLD reaches the
// server. An extra one does no harm: the server only reaps what has ended.
void Tmux::NudgeServer() {
  if (serverPid_ <= 0) serverPid_ = std::atoi(Query("#{pid}").c_str());
  if (serverPid_ > 1) kill(serverPid_, SIGCHLD);
}

std::optional<int> Tmux::WaitForExit(Millis timeout) {
  // Only a dead pane has read all the program wrote, so then the picture is final too.
  PaneEnd end;
  Eventually(
      [&] {
        end = ReadPaneEnd(Query(PaneEndFormat));
        bool known = end.status || end.signalled;
        if (end.dead && !known) NudgeServer();
        return end.dead && known;
      },
      timeout);
  return end.dead && !end.signalled ? end.status : std::nullopt;
}

}  // namespace e2e
