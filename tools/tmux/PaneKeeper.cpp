// pane_keeper PROGRAM [ARGUMENT...]: the process of a test's tmux pane. It
// runs the program and ends as the program did (its exit code, or its
// signal), but only once tmux has closed the pane's terminal.
//
// tmux closes a pane's terminal as soon as it has reaped the pane's process,
// and drops what the program wrote last if it has not read that yet: the
// kernel may still hold it on its way to tmux. With the keeper in between,
// the terminal is closed by the program's end, tmux reads it to the end and
// closes it, the closing hangs up the keeper, and only then is there
// anything to reap.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

volatile sig_atomic_t program = 0;
volatile sig_atomic_t hungUp = 0;

constexpr int Passed[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};

// A signal sent to the pane's process (kill) is meant for the program. One
// the terminal raises from a key or a resize reaches the program by itself,
// as it is in the terminal's foreground group too; but the hangup goes to
// the keeper alone, as the session's leader, and is passed on as a shell does.
void Pass(int number, siginfo_t* info, void*) {
  bool fromTerminal = info->si_code == SI_KERNEL;
  if (fromTerminal && number == SIGHUP) hungUp = 1;
  if ((!fromTerminal || number == SIGHUP) && program > 0) kill(static_cast<pid_t>(program), number);
}

// Caught, not ignored, so the program starts with every signal as it would
// without the keeper.
void Catch() {
  struct sigaction action {};
  action.sa_sigaction = Pass;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int number : Passed) sigaction(number, &action, nullptr);
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return W_EXITCODE(127, 0);
  }
  return status;
}

// Without a terminal of its own there is no hangup to wait for.
void AwaitHangup(bool inPane) {
  sigset_t hangup;
  sigemptyset(&hangup);
  sigaddset(&hangup, SIGHUP);
  sigset_t others;
  sigprocmask(SIG_BLOCK, &hangup, &others);
  close(STDIN_FILENO);
  close(STDOUT_FILENO);
  close(STDERR_FILENO);
  sigdelset(&others, SIGHUP);
  while (inPane && hungUp == 0) sigsuspend(&others);
}

[[noreturn]] void EndAs(int status) {
  if (WIFSIGNALED(status)) {
    int number = WTERMSIG(status);
    signal(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: pane_keeper PROGRAM [ARGUMENT...]\n", stderr);
    return 2;
  }
  const bool inPane = getsid(0) == getpid() && isatty(STDIN_FILENO) != 0;
  Catch();
  pid_t pid = fork();
  if (pid < 0) {
    std::fprintf(stderr, "pane_keeper: fork: %s\n", std::strerror(errno));
    return 127;
  }
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    std::fprintf(stderr, "pane_keeper: %s: %s\n", argv[1], std::strerror(errno));
    _exit(127);
  }
  program = pid;
  int status = Wait(pid);
  program = 0;
  AwaitHangup(inPane);
  EndAs(status);
}
