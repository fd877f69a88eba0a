#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace zebsim {

// zebterm as a child in this terminal, its COM ports on the simulator's line.
class TerminalChild {
 public:
  TerminalChild() = default;
  ~TerminalChild();
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  // False, with the reason in Failure(), when the program cannot be started.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& device);
  const std::string& Failure() const { return failure_; }
  pid_t Pid() const { return pid_; }

  bool Running();
  // The exit code; a program ended by a signal gives 128 + its number, as a shell reports it.
  int Wait();
  // Ends a program that hangs: SIGTERM, and SIGKILL after a grace period.
  int Terminate(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

 private:
  void Reaped(int status);

  pid_t pid_ = -1;
  bool ended_ = false;
  int exitCode_ = 0;
  std::string failure_;
};

}  // namespace zebsim
