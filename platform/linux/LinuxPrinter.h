#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/Stop.h"
#include "platform/linux/PdfPrintout.h"
#include "platform/linux/PrinterActivity.h"
#include "platform/linux/PrinterDevice.h"
#include "platform/linux/PrinterSetting.h"
#include "platform/linux/PrinterWait.h"
#include "platform/linux/PrintoutText.h"

namespace platform::linux_host {

// LPT1 on this host, from the ZEBTERM_LPT1 setting (PrinterSetting):
// - nothing, or "lp:QUEUE": the spooler's lp, else lpr, found on the search
//   path at each open, takes each job as UTF-8 text (PrintoutText), on a page
//   of 80 columns by 66 lines; when neither is there the open fails as "not
//   ready". lp's answer names the job for PrinterActivity::lastJob.
// - a path: a printer device (/dev/usb/lp0) or a file, which is appended to
//   and created when missing, so a reopen never loses what was printed. A
//   missing path under /dev is a printer that is not plugged in: nothing is
//   created there, and the open fails as "not ready" until it appears.
// - "|command": each job runs the command with the job's bytes on its
//   standard input; closing the job ends its input.
// - "pdf:DIR": each job becomes a PDF file of its own in DIR (PdfPrintout).
// A command or a PDF starts at a job's first byte, so an open that prints
// nothing leaves no empty job behind. What goes wrong is told in
// PrinterActivity::problem, never to the ZEB68 system beyond the DOS codes.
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
    int fd = -1;                      // the file, device or PDF; a command's input once started
    std::string program;              // empty for a path or a PDF
    std::vector<std::string> argv;
    pid_t pid = -1;
    int answer = -1;                  // the spooler's output, for the job's name
    bool text = false;                // the spooler's: the bytes go as UTF-8 text
    bool pdf = false;
    bool broken = false;              // the command or the PDF could not start, or the command has ended
    bool printed = false;             // a byte has reached the job
    PrintoutText converter;           // text and PDF jobs
    std::unique_ptr<PdfPrintout> document;
    std::string path;                 // the PDF's
  };
  // A command whose input has ended, not yet reaped.
  struct Finishing {
    pid_t pid = -1;
    int answer = -1;
    std::uint64_t job = 0;  // which ended job it was, counted as jobsEnded
    std::string name;       // the program, for a problem
  };

  void JobEnded(const Job& job);
  void Problem(std::string text);

  std::uint8_t OpenPath(Job& job) const;
  std::uint8_t OpenCommand(Job& job, std::vector<std::string> argv) const;
  std::uint8_t OpenSpooler(Job& job) const;
  std::uint8_t StartCommand(Job& job);
  std::uint8_t StartPdf(Job& job);
  std::uint8_t EndText(Job& job);
  std::uint8_t FinishCommand(Finishing finishing);
  // Reaps it if it has ended: the answer named the job, or the spooler's failure.
  bool Reaped(Finishing& finishing, bool& clean);
  void ReapFinished();
  Job* Find(int job);

  PrinterSetting setting_;
  std::string searchPath_;
  PrinterWait wait_;
  std::vector<Job> jobs_;
  std::vector<Finishing> finishing_;
  PrinterActivity activity_;
  std::string text_;  // a write's converted text, kept for its memory
};

}  // namespace platform::linux_host
