#include "platform/linux/LinuxPrinter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/DosServices.h"
#include "platform/linux/PrintCommand.h"

namespace platform::linux_host {
namespace {

constexpr int ReapPollMs = 5;

bool UnderDev(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

std::uint8_t OpenError(int error, bool underDev) {
  switch (error) {
    case ENOENT:
      return underDev ? NotReady : DosPathNotFound;
    case ENOTDIR:
      return DosPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return DosAccessDenied;
    case EROFS:
      return WriteProtected;
    case ENXIO:  // a FIFO without a reader, or a device without its hardware
    case ENODEV:
    case EBUSY:
      return NotReady;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    default:
      return GeneralFailure;
  }
}

using Clock = std::chrono::steady_clock;

bool Expired(Clock::time_point start) {
  return Clock::now() - start >= std::chrono::milliseconds(LinuxPrinter::FinishMs);
}

}  // namespace

LinuxPrinter::LinuxPrinter(const std::optional<std::string>& setting, std::string searchPath, common::Stop& stop,
                           std::function<bool()> abortWanted)
    : setting_(PrinterSetting::From(setting)), searchPath_(std::move(searchPath)), wait_(stop, std::move(abortWanted)) {}

LinuxPrinter::~LinuxPrinter() { CloseAllJobs(); }

std::string LinuxPrinter::SearchPathFromEnvironment() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? std::string(path) : std::string("/usr/local/bin:/usr/bin:/bin");
}

std::uint8_t LinuxPrinter::OpenPath(Job& job) const {
  const std::string& path = setting_.path;
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  if (!exists && UnderDev(path)) return NotReady;
  // Non-blocking, so that a busy device or a FIFO without a reader never
  // holds the open; writes wait in poll, where an ending signal is seen.
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  if (!exists || S_ISREG(info.st_mode)) flags |= O_APPEND | O_CREAT;
  job.fd = open(path.c_str(), flags, 0666);
  return job.fd < 0 ? OpenError(errno, UnderDev(path)) : DosOk;
}

std::uint8_t LinuxPrinter::OpenCommand(Job& job, std::vector<std::string> argv) const {
  if (argv.empty()) return DosFileNotFound;
  std::optional<std::string> program = FindProgram(argv[0], searchPath_);
  if (!program) return DosFileNotFound;
  job.program = std::move(*program);
  job.argv = std::move(argv);
  return DosOk;
}

std::uint8_t LinuxPrinter::OpenJob(int& job) {
  ReapFinished();
  Job opened;
  std::uint8_t error = DosOk;
  switch (setting_.kind) {
    case PrinterSetting::Kind::Path:
      error = OpenPath(opened);
      break;
    case PrinterSetting::Kind::Command:
      error = OpenCommand(opened, setting_.argv);
      break;
    case PrinterSetting::Kind::Spooler:
      error = OpenCommand(opened, {"lpr"});
      if (error != DosOk) error = OpenCommand(opened, {"lp"});
      if (error != DosOk) error = NotReady;
      break;
  }
  if (error != DosOk) return error;
  opened.used = true;
  auto free = std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.used; });
  if (free == jobs_.end()) free = jobs_.insert(jobs_.end(), Job{});
  *free = std::move(opened);
  job = static_cast<int>(free - jobs_.begin());
  return DosOk;
}

std::uint8_t LinuxPrinter::StartCommand(Job& job) {
  PrintProcess process;
  if (StartPrintCommand(job.program, job.argv, process) != 0) {
    job.broken = true;
    return GeneralFailure;
  }
  job.pid = process.pid;
  job.fd = process.input;
  return DosOk;
}

std::uint8_t LinuxPrinter::WriteJob(int job, std::span<const std::uint8_t> bytes) {
  Job* open = Find(job);
  if (open == nullptr) return DosInvalidHandle;
  if (open->broken) return WriteFault;
  if (!open->program.empty() && open->pid < 0) {
    if (std::uint8_t error = StartCommand(*open); error != DosOk) return error;
  }
  open->printed = true;
  activity_.printing = true;
  activity_.jobBytes += bytes.size();
  return wait_.WriteAll(open->fd, bytes);
}

void LinuxPrinter::JobEnded(const Job& job) {
  if (!job.printed) return;
  activity_.printing = false;
  activity_.jobBytes = 0;
  ++activity_.jobsEnded;
  activity_.lastJob = job.program.empty() ? "Datei " + setting_.path : "Befehl " + job.argv.front();
}

std::uint8_t LinuxPrinter::CloseJob(int job) {
  Job* open = Find(job);
  if (open == nullptr) return DosInvalidHandle;
  // The table is settled before any wait, so an ending signal during the
  // wait finds nothing half closed.
  Job closing = std::move(*open);
  *open = Job{};
  JobEnded(closing);
  std::uint8_t result = DosOk;
  if (closing.fd >= 0 && close(closing.fd) != 0 && errno == EIO) result = WriteFault;
  if (closing.pid > 0) result = FinishCommand(closing.pid);
  ReapFinished();
  return result;
}

std::uint8_t LinuxPrinter::FinishCommand(pid_t pid) {
  finishing_.push_back(pid);
  const Clock::time_point start = Clock::now();
  bool watchWake = true;
  while (!Expired(start)) {
    bool clean = false;
    if (ReapIfEnded(pid, clean)) {
      std::erase(finishing_, pid);
      return clean ? DosOk : WriteFault;
    }
    wait_.Slice(-1, 0, watchWake, ReapPollMs);
    if (wait_.StopIfAsked()) break;
  }
  return DosOk;  // still printing; it is reaped later
}

void LinuxPrinter::ReapFinished() {
  std::erase_if(finishing_, [](pid_t pid) {
    bool clean = false;
    return ReapIfEnded(pid, clean);
  });
}

void LinuxPrinter::CloseAllJobs() {
  std::vector<pid_t> closed;
  for (Job& job : jobs_) {
    if (job.used && job.fd >= 0) close(job.fd);
    if (job.used && job.pid > 0) closed.push_back(job.pid);
  }
  jobs_.clear();
  // A short grace for these commands to hand their jobs on; on an ending
  // signal or the abort chord the program goes at once and they finish alone.
  const Clock::time_point start = Clock::now();
  bool watchWake = true;
  auto ended = [](pid_t pid) {
    bool clean = false;
    return ReapIfEnded(pid, clean);
  };
  for (std::erase_if(closed, ended); !closed.empty() && !Expired(start) && !wait_.EndAsked();
       std::erase_if(closed, ended)) {
    wait_.Slice(-1, 0, watchWake, ReapPollMs);
  }
  finishing_.insert(finishing_.end(), closed.begin(), closed.end());
  ReapFinished();
}

LinuxPrinter::Job* LinuxPrinter::Find(int job) {
  if (job < 0 || static_cast<std::size_t>(job) >= jobs_.size() || !jobs_[job].used) return nullptr;
  return &jobs_[job];
}

}  // namespace platform::linux_host
