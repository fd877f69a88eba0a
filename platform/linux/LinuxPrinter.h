#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Stop.h"
#include "platform/linux/PrinterActivity.h"
#include "platform/linux/PrinterDevice.h"
#include "platform/linux/PrinterSetting.h"
#include "platform/linux/PrinterWait.h"

namespace platform::linux_host {

// LPT1 on this host, from the ZEBTERM_LPT1 setting:
// - a path: a printer device (/dev/usb/lp0) or a file, which is appended to
//   and created when missing, so a reopen never loses what was printed. A
//   missing path under /dev is a printer that is not plugged in: nothing is
//   created there, and the open fails as "not ready" until it appears.
// - "|command": each job runs the command with the job's bytes on its
//   standard input; closing the job ends its input.
// - nothing: the spooler's lpr, else lp, found on the search path at each
//   open; when neither is there the open fails as "not ready".
// A command starts at a job's first byte, so an open that prints nothing
// leaves no empty job behind.
class LinuxPrinter : public PrinterDevice {
 public:
  // How long a closing job's command may take to finish before the terminal
  // goes on without waiting for it (it finishes in the background).
  static constexpr int FinishMs = 2000;

  // searchPath is where commands and the spooler are looked for (PATH).
  // abortWanted tells whether the user holds the abort chord; a blocked
  // write or a closing job then stops the program with exit code 0.
  LinuxPrinter(const std::optional<std::string>& setting, std::string searchPath, common::Stop& stop,
               std::function<bool()> abortWanted = {});
  // PATH, or the usual system directories when it is not set.
  static std::string SearchPathFromEnvironment();
  ~LinuxPrinter() override;
  LinuxPrinter(const LinuxPrinter&) = delete;
  LinuxPrinter& operator=(const LinuxPrinter&) = delete;

  std::uint8_t OpenJob(int& job) override;
  std::uint8_t WriteJob(int job, std::span<const std::uint8_t> bytes) override;
  std::uint8_t CloseJob(int job) override;

  // Ends every job without waiting for the commands: for the program's end,
  // where DOS would close the handles.
  void CloseAllJobs();

  const PrinterActivity& Activity() const { return activity_; }

 private:
  struct Job {
    bool used = false;
    int fd = -1;                      // the file or device; a command's input once started
    std::string program;              // empty for a path
    std::vector<std::string> argv;
    pid_t pid = -1;
    bool broken = false;              // the command could not start or has ended
    bool printed = false;             // a byte has reached the job
  };

  void JobEnded(const Job& job);

  std::uint8_t OpenPath(Job& job) const;
  std::uint8_t OpenCommand(Job& job, std::vector<std::string> argv) const;
  std::uint8_t StartCommand(Job& job);
  std::uint8_t FinishCommand(pid_t pid);
  void ReapFinished();
  Job* Find(int job);

  PrinterSetting setting_;
  std::string searchPath_;
  PrinterWait wait_;
  std::vector<Job> jobs_;
  std::vector<pid_t> finishing_;  // commands whose input has ended, not yet reaped
  PrinterActivity activity_;
};

}  // namespace platform::linux_host
