/*
 * Runs a print command as a child process and hands the caller pipe ends to talk to it.
 * StartPrintCommand makes the pipes, lets PrepareFiles and PrepareAttributes describe the child's
 * descriptors and signals, spawns it, and fills the PrintProcess only on success. From then on the
 * descriptors and the pid are the caller's: closing input gives the command its end of file, and
 * ReapIfEnded has to be asked until it returns true, or the ended child stays a zombie.
 */
#include "platform/linux/PrintCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace platform::linux_host {
namespace {

// F_SETFD and F_SETFL replace the whole flag set, so the old flags are read first and kept. On
// failure errno is left for the caller.
bool SetFlag(int fd, int get, int set, int flag) {
  const int flags = fcntl(fd, get);
  return flags >= 0 && fcntl(fd, set, flags | flag) == 0;
}

int MakePipe(int (&fds)[2]) {
  if (pipe(fds) != 0) return errno;
  // Only the write end is non-blocking; the read end becomes the command's standard input, where
  // programs expect to block. A command that inherited the write end would keep its own input open
  // and never see end of file.
  const bool ok = SetFlag(fds[0], F_GETFD, F_SETFD, FD_CLOEXEC) && SetFlag(fds[1], F_GETFD, F_SETFD, FD_CLOEXEC) &&
                  SetFlag(fds[1], F_GETFL, F_SETFL, O_NONBLOCK);
  if (ok) return 0;
  // close may overwrite errno, so it is saved first.
  const int error = errno;
  close(fds[0]);
  close(fds[1]);
  return error;
}

void PrepareFiles(posix_spawn_file_actions_t& actions, int input, int output) {
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  if (output >= 0) {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // The child performs these actions in order: standard error copies descriptor 1 only after that
  // points to the pipe or /dev/null.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
  // Our descriptors are close-on-exec already; this also keeps out any a
  // library opened without that flag, such as the serial port's.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
}

void PrepareAttributes(posix_spawnattr_t& attributes) {
  posix_spawnattr_init(&attributes);
  // We ignore SIGPIPE and SIGXFSZ; the command must not inherit that.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // The signal mask survives exec as ignored signals do, so the command starts with nothing
  // blocked.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  // Without its flag each attribute set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
}

}  // namespace

int StartPrintCommand(const std::string& program, const std::vector<std::string>& argv, PrintProcess& process,
                      bool keepOutput) {
  int fds[2];
  if (int error = MakePipe(fds); error != 0) return error;
  // -1 marks an end that was not opened; the clean-up and PrepareFiles go by it.
  int answer[2] = {-1, -1};
  if (keepOutput) {
    // Only our end waits for nothing; the command writes as it always does.
    if (pipe2(answer, O_CLOEXEC) != 0 || !SetFlag(answer[0], F_GETFL, F_SETFL, O_NONBLOCK)) {
      const int error = errno;
      for (int fd : {fds[0], fds[1], answer[0], answer[1]}) {
        if (fd >= 0) close(fd);
      }
      return error;
    }
  }
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  // The pointers borrow from argv, which outlives the spawn; the array must end with a null
  // pointer.
  for (const std::string& word : argv) arguments.push_back(const_cast<char*>(word.c_str()));
  arguments.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  PrepareFiles(actions, fds[0], answer[1]);
  posix_spawnattr_t attributes;
  PrepareAttributes(attributes);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, arguments.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies. If ours stayed open, writing to an ended command would not fail
  // with EPIPE, and its output would never reach end of file.
  close(fds[0]);
  if (answer[1] >= 0) close(answer[1]);
  if (error != 0) {
    close(fds[1]);
    if (answer[0] >= 0) close(answer[0]);
    return error;
  }
  process.pid = pid;
  process.input = fds[1];
  process.output = answer[0];
  return 0;
}

std::string ReadPrintOutput(int output) {
  std::string text;
  char buffer[4096];
  // The limit is tested before each read, so the text can reach 65535 + 4096 = 69631 bytes. An
  // empty pipe (EAGAIN), end of file and other errors all end the loop with what came so far.
  while (text.size() < 65536) {
    const ssize_t got = read(output, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return text;
}

bool ReapIfEnded(pid_t pid, bool& exitedCleanly) {
  int status = 0;
  pid_t reaped = waitpid(pid, &status, WNOHANG);
  while (reaped < 0 && errno == EINTR) reaped = waitpid(pid, &status, WNOHANG);
  // Still running: exitedCleanly keeps the caller's value.
  if (reaped == 0) return false;
  // Reaped elsewhere (ECHILD) counts as ended: there is nothing left to wait for.
  exitedCleanly = reaped == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return true;
}

}  // namespace platform::linux_host
