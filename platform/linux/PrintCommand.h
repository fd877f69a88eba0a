#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform::linux_host {

// One run of a print command: the job's bytes go to its standard input.
struct PrintProcess {
  pid_t pid = -1;
  int input = -1;   // non-blocking write end of the command's standard input
  int output = -1;  // non-blocking read end of its output and messages, when they are kept
};

// Starts program with argv (argv[0] as the user named it) without a shell.
// It gets its own process group, so the terminal's signals leave a job that
// is still printing alone, and its output and messages go to /dev/null,
// where they cannot scribble over the screen, or with keepOutput to a pipe
// (process.output) for the spooler's answer. 0 or an errno value.
int StartPrintCommand(const std::string& program, const std::vector<std::string>& argv, PrintProcess& process,
                      bool keepOutput = false);

// What a command has written to its output so far, up to the end of the
// pipe's buffer (its answers are a line or two).
std::string ReadPrintOutput(int output);

// Reaps the process if it has ended, without waiting; exitedCleanly tells
// whether it ended with exit code 0.
bool ReapIfEnded(pid_t pid, bool& exitedCleanly);

}  // namespace platform::linux_host
