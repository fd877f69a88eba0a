#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace converters_test {

struct ChildOptions {
  std::string directory;           // working directory of the child
  std::string stdoutFile;          // standard output to this file instead of a pipe
  bool closeStdout = false;        // the reader of standard output goes away at once
  bool stdoutTerminal = false;     // standard output is a pty, read here byte for byte
  rlim_t fileSizeLimit = RLIM_INFINITY;
  std::vector<std::string> args;   // the command line after the program's name
};

struct Finished {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1: killed, or did not end in time
};

// A converter with its standard streams on pipes; every wait is bounded.
class ChildProcess {
 public:
  static constexpr auto Patience = std::chrono::seconds(20);

  ChildProcess(const char* program, const ChildOptions& options) {
    signal(SIGPIPE, SIG_IGN);  // a child that ends early must not take the test with it
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    if (options.stdoutTerminal && !OpenTerminal(out)) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      if (options.stdoutTerminal) {
        dup2(out[1], 1);
      } else if (!options.stdoutFile.empty()) {
        const int fd = open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
      } else {
        dup2(out[1], 1);
      }
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(120);
      signal(SIGINT, SIG_DFL);
      signal(SIGPIPE, SIG_DFL);
      if (options.fileSizeLimit != RLIM_INFINITY) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const std::string& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(121);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (options.closeStdout) {
      close(out_);
      out_ = -1;
    }
    fcntl(in_, F_SETFL, O_NONBLOCK);
  }

  ~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {in_, out_, err_}) {
      if (fd >= 0) close(fd);
    }
  }

  bool Started() const { return pid_ > 0; }
  void Signal(int signal) { kill(pid_, signal); }

  void Type(const std::string& bytes) { pending_ += bytes; }
  void EndInput() { closeWhenWritten_ = true; }

  // Runs the pipes until standard output holds text or time runs out.
  bool WaitForOutput(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while (result_.out.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline || !Pump(50)) return false;
    }
    return true;
  }

  // True when the child has not ended within the given time.
  bool StillRunningAfter(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
      Pump(10);
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        reaped_ = true;
        return false;
      }
    }
    return true;
  }

  Finished Finish() {
    EndInput();
    const auto deadline = std::chrono::steady_clock::now() + Patience;
    while ((out_ >= 0 || err_ >= 0) && std::chrono::steady_clock::now() < deadline) Pump(50);
    if (!reaped_) {
      for (;;) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) break;
        if (std::chrono::steady_clock::now() > deadline) {
          kill(pid_, SIGKILL);
          waitpid(pid_, &status_, 0);
          status_ = -1;
          break;
        }
        usleep(5000);
      }
      reaped_ = true;
    }
    if (status_ != -1 && WIFEXITED(status_)) result_.exitCode = WEXITSTATUS(status_);
    return result_;
  }

 private:
  // One round of the pipes; false once nothing is left to watch.
  bool Pump(int timeoutMs) {
    if (in_ >= 0 && pending_.empty() && closeWhenWritten_) {
      close(in_);
      in_ = -1;
    }
    pollfd fds[3] = {{in_, pending_.empty() ? short{0} : short{POLLOUT}, 0}, {out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (in_ < 0 && out_ < 0 && err_ < 0) return false;
    if (poll(fds, 3, timeoutMs) < 0) return false;
    if (in_ >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(in_, pending_.data(), pending_.size());
      if (n > 0) pending_.erase(0, static_cast<std::size_t>(n));
      if (n < 0 && errno != EAGAIN) {
        pending_.clear();
        closeWhenWritten_ = true;
      }
    }
    Drain(out_, fds[1].revents, result_.out);
    Drain(err_, fds[2].revents, result_.err);
    return true;
  }

  // A pty in place of the standard-output pipe: out[0] the master, out[1] the
  // terminal. Output processing is off, so the bytes read are the bytes written.
  static bool OpenTerminal(int out[2]) {
    close(out[0]);
    close(out[1]);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal < 0) return false;
    termios settings{};
    tcgetattr(terminal, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(terminal, TCSANOW, &settings);
    out[0] = master;
    out[1] = terminal;
    return true;
  }

  static void Drain(int& fd, short events, std::string& into) {
    if (fd < 0 || (events & (POLLIN | POLLHUP | POLLERR)) == 0) return;
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<std::size_t>(n));
    } else {
      close(fd);
      fd = -1;
    }
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string pending_;
  bool closeWhenWritten_ = false;
  bool reaped_ = false;
  int status_ = -1;
  Finished result_;
};

inline Finished Run(const char* program, const std::string& input, const ChildOptions& options = {}) {
  ChildProcess child(program, options);
  child.Type(input);
  return child.Finish();
}

}  // namespace converters_test
