// The real zebterm asked about itself: what it prints and its exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/NeededProgram.h"

namespace {

// The exit code stays -1 when the pipes could not be made or the program was ended by a signal, so
// it cannot be mistaken for a real exit code.
struct Outcome {
  std::string out;
  std::string err;
  int exitCode = -1;
};

// zebterm with its streams on pipes and standard input empty; killed when it does not end.
Outcome RunZebterm(const std::vector<std::string>& parameters, const std::vector<std::string>& environment = {}) {
  Outcome outcome;
  int out[2], err[2];
  // The close-on-exec flag removes the original descriptors in the new program; the copies made by
  // dup2 do not carry it and stay open as streams 1 and 2.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    setsid();  // no controlling terminal: a zebterm that did start could not take one over
    // putenv keeps the pointer instead of copying, which is fine because the strings live in the
    // child's memory until execv replaces it.
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv = {const_cast<char*>(ZEBTERM_PATH)};
    for (const std::string& parameter : parameters) argv.push_back(const_cast<char*>(parameter.c_str()));
    argv.push_back(nullptr);
    execv(ZEBTERM_PATH, argv.data());
    // Reached only when execv fails. _exit leaves out the exit handlers and the buffered output
    // that the child inherited from the test process.
    _exit(127);
  }
  // The parent has to give up its write ends, or the reads below would never see the end of the
  // output.
  close(out[1]);
  close(err[1]);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&outcome.out, &outcome.err};
  int open = 2;
  // Both pipes are watched together, so the program cannot block on a full one while the other is
  // being read. The 20 seconds apply to each wait, not to the whole run.
  while (open > 0 && poll(fds, 2, 20000) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        // poll ignores a negative descriptor, so the finished stream drops out while the other
        // goes on, and the cleanup at the end does not close it twice.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // A stream still open here means that the wait ran out or failed; without the signal, waitpid
  // could block for good.
  if (open > 0) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  return outcome;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(ZebtermInfo, HelpAndVersionGoToStandardOutputWithExitCodeZero) {
  ASSERT_TRUE(e2e::Runnable("zebterm", ZEBTERM_PATH));
  struct Case {
    std::vector<std::string> parameters;
    std::string start;
  };
  const Case cases[] = {
      {{"--help"}, "Aufruf: zebterm [PORT] [BAUD]\n"},
      {{"-h"}, "Aufruf: zebterm [PORT] [BAUD]\n"},
      {{"--help", "9"}, "Aufruf: zebterm [PORT] [BAUD]\n"},
      {{"--version"}, std::string("zebterm ") + ZEB_VERSION + "\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunZebterm(c.parameters);
    EXPECT_EQ(outcome.exitCode, 0) << c.parameters[0];
    EXPECT_TRUE(StartsWith(outcome.out, c.start)) << outcome.out;
    EXPECT_EQ(outcome.err, "") << c.parameters[0];
  }
  const Outcome help = RunZebterm({"--help"});
  for (const char* part : {"ZEBTERM_COM1", "ZEBTERM_DRIVE_A", "ZEBTERM_LPT1", "~.", "man zebterm"}) {
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  }
}

// In second place, or written otherwise, they are parameters that are not allowed, as before.
TEST(ZebtermInfo, OtherParametersKeepTheirMeaning) {
  ASSERT_TRUE(e2e::Runnable("zebterm", ZEBTERM_PATH));
  // The bells and line ends are what RefuseParameter writes. The exit code is 0 all the same, so
  // only the output tells a refusal from an answer.
  const std::string refused = "\a\r\n\a\r\nParameter nicht erlaubt\r\n\r\n";
  for (const std::vector<std::string>& parameters : std::vector<std::vector<std::string>>{
           {"1", "--help"}, {"57600", "--version"}, {"--Help"}, {"-help"}, {"/dev/ttyUSB0"}, {"help"}}) {
    const Outcome outcome = RunZebterm(parameters);
    EXPECT_EQ(outcome.exitCode, 0) << parameters.back();
    EXPECT_EQ(outcome.out, refused) << parameters.back();
  }
}

TEST(ZebtermInfo, PortsListsComPortsWithTheirSettings) {
  ASSERT_TRUE(e2e::Runnable("zebterm", ZEBTERM_PATH));
  // The second variable has nothing to do with ports; the listing must come out with nothing on
  // standard error even so.
  const Outcome outcome = RunZebterm({"--ports"}, {"ZEBTERM_COM2=/nirgends/ttyUSB9", "ZEBTERM_LINES=manchmal"});
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_TRUE(StartsWith(outcome.out, "COM1 bis COM4:\n  COM1  /dev/ttyS0 (Voreinstellung)")) << outcome.out;
  // The newlines at both ends pin the whole line. For COM1 only the beginning is compared, since
  // whether /dev/ttyS0 can be used depends on the machine.
  EXPECT_NE(outcome.out.find("\n  COM2  /nirgends/ttyUSB9 (ZEBTERM_COM2): fehlt\n"), std::string::npos) << outcome.out;
  EXPECT_NE(outcome.out.find("\nGefundene serielle Ger\xc3\xa4te:\n"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

}  // namespace
