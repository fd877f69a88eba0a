/*
 * Starts a program as a child process, watches it and ends it. Start forks, and Exec replaces the
 * child or reports its errno through a pipe. Running, Wait and Terminate then share pid_ and
 * ended_; once Reaped has set ended_, no call waits for or signals that pid again, as the system
 * may reuse it.
 */
#include "tools/zebsim/TerminalChild.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace zebsim {

namespace {

[[noreturn]] void Exec(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& device, int reportFd) {
  // All four ports lead to the same device, so the simulator is reached whichever one zebterm
  // opens.
  for (const char* port : {"ZEBTERM_COM1", "ZEBTERM_COM2", "ZEBTERM_COM3", "ZEBTERM_COM4"}) {
    setenv(port, device.c_str(), 1);
  }
  // The simulator ignores these while zebterm runs; zebterm decides for itself.
  signal(SIGINT, SIG_DFL);
  // Ignored signals stay ignored across exec, so the reset has to come before it.
  signal(SIGQUIT, SIG_DFL);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (program.find('/') == std::string::npos) {
    execvp(program.c_str(), argv.data());
  } else {
    execv(program.c_str(), argv.data());
  }
  int error = errno;
  [[maybe_unused]] auto put = write(reportFd, &error, sizeof error);
  // _exit skips the exit handlers and stdio buffers copied from the parent.
  _exit(127);
}

}  // namespace

TerminalChild::~TerminalChild() {
  if (pid_ > 0 && !ended_) Terminate();
}

bool TerminalChild::Start(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& device) {
  // The pipe closes on a successful exec; a failed one writes its errno first.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    failure_ = std::strerror(errno);
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) Exec(program, arguments, device, report[1]);
  // With this end still open in the parent, the read below would never see the pipe close after a
  // successful exec.
  close(report[1]);
  if (pid_ < 0) {
    failure_ = std::strerror(errno);
    close(report[0]);
    return false;
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == sizeof error) {
    failure_ = program + ": " + std::strerror(error);
    // Reaps the child that left through _exit, so no zombie remains.
    Wait();
    return false;
  }
  return true;
}

void TerminalChild::Reaped(int status) {
  ended_ = true;
  // SIGTERM is 15 and gives 143.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool TerminalChild::Running() {
  if (pid_ <= 0 || ended_) return false;
  int status = 0;
  // WNOHANG returns 0 while the child runs, so this never blocks.
  if (waitpid(pid_, &status, WNOHANG) == pid_) Reaped(status);
  return !ended_;
}

int TerminalChild::Wait() {
  while (pid_ > 0 && !ended_) {
    int status = 0;
    pid_t got = waitpid(pid_, &status, 0);
    if (got == pid_) Reaped(status);
    // No child is left to wait for; without this the loop would not end.
    if (got < 0 && errno != EINTR) ended_ = true;
  }
  return exitCode_;
}

int TerminalChild::Terminate(std::chrono::milliseconds grace) {
  if (!Running()) return exitCode_;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  while (Running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (Running()) kill(pid_, SIGKILL);
  return Wait();
}

}  // namespace zebsim
