/*
 * Carries print jobs to a path, to the input of a command or spooler, or into a PDF file, as the
 * setting says. OpenJob opens a path at once, but for a command or PDF it just reserves a slot in
 * jobs_, and the first WriteJob starts it. CloseJob writes what the text converter still holds,
 * updates activity_, closes the output and waits a limited time for a command to end. One that
 * runs longer goes to finishing_ and is collected by later opens and closes. Results and problems
 * for the status line gather in activity_.
 */
#include "platform/linux/LinuxPrinter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/DosServices.h"
#include "platform/linux/PrintCommand.h"
#include "platform/linux/PrintableText.h"

namespace platform::linux_host {
namespace {

constexpr int ReapPollMs = 5;

bool UnderDev(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

// A missing name under /dev is a device that is not there. Elsewhere OpenPath has asked for the
// file to be created, so ENOENT means that its directory is missing.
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

// The job's name in the spooler's answer: lp says "request id is buero-12
// (1 file(s))", in German "Anfrage-ID ist buero-12 (1 Datei(en))"; the name
// is the word that ends in a dash and digits. Empty when there is none.
std::string JobName(const std::string& answer) {
  std::size_t at = 0;
  while (at < answer.size()) {
    const std::size_t end = std::min(answer.find_first_of(" \t\r\n", at), answer.size());
    const std::string_view word = std::string_view(answer).substr(at, end - at);
    // The last dash counts, as queue names may hold dashes too: hp-laser-12 is split before 12.
    // Anfrage-ID fails because letters follow its dash, buero- because nothing does.
    const std::size_t dash = word.rfind('-');
    if (dash != std::string_view::npos && dash > 0 && dash + 1 < word.size() &&
        word.find_first_not_of("0123456789", dash + 1) == std::string_view::npos) {
      return PrintableText(word);
    }
    at = end + 1;
  }
  return {};
}

std::string FirstLine(const std::string& text) {
  const std::size_t end = text.find('\n');
  return PrintableText(text.substr(0, end));
}

std::string DirectoryProblem(const std::string& directory, int error) {
  const std::string name = PrintableText(directory);
  switch (error) {
    case ENOENT:
      return "Drucker: Verzeichnis " + name + " fehlt";
    case ENOTDIR:
      return "Drucker: " + name + " ist kein Verzeichnis";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Drucker: Verzeichnis " + name + " ist nicht beschreibbar";
    default:
      return "Drucker: keine PDF-Datei in " + name + ": " + std::strerror(error);
  }
}

}  // namespace

LinuxPrinter::LinuxPrinter(const std::optional<std::string>& setting, std::string searchPath, common::Stop& stop,
                           std::function<bool()> abortWanted)
    : setting_(PrinterSetting::From(setting)), searchPath_(std::move(searchPath)), wait_(stop, std::move(abortWanted)) {
  // Said at the start rather than at the first print; OpenJob then refuses each job with NotReady.
  if (setting_.kind == PrinterSetting::Kind::Pdf && !PdfPrintout::Available()) {
    activity_.problem = "Drucker: PDF geht nicht, zebterm ist ohne cairo und pango gebaut";
  }
}

LinuxPrinter::~LinuxPrinter() { CloseAllJobs(); }

std::string LinuxPrinter::SearchPathFromEnvironment() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? std::string(path) : std::string("/usr/local/bin:/usr/bin:/bin");
}

void LinuxPrinter::Problem(std::string text) { activity_.problem = std::move(text); }

std::uint8_t LinuxPrinter::OpenPath(Job& job) const {
  const std::string& path = setting_.path;
  struct stat info {};
  const bool exists = stat(path.c_str(), &info) == 0;
  // Must come before the open: O_CREAT below would put a plain file in place of a missing printer
  // device.
  if (!exists && UnderDev(path)) return NotReady;
  // Non-blocking, so that a busy device or a FIFO without a reader never
  // holds the open; writes wait in poll, where an ending signal is seen.
  int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  // Jobs to a file are added after one another. Devices and FIFOs get neither flag, as they exist
  // already.
  if (!exists || S_ISREG(info.st_mode)) flags |= O_APPEND | O_CREAT;
  job.fd = open(path.c_str(), flags, 0666);
  return job.fd < 0 ? OpenError(errno, UnderDev(path)) : DosOk;
}

// Finds the program at the open, so a missing one is reported before anything is printed; WriteJob
// starts it. On failure the job is unchanged, so OpenSpooler can try its next candidate.
std::uint8_t LinuxPrinter::OpenCommand(Job& job, std::vector<std::string> argv) const {
  if (argv.empty()) return DosFileNotFound;
  std::optional<std::string> program = FindProgram(argv[0], searchPath_);
  if (!program) return DosFileNotFound;
  job.program = std::move(*program);
  job.argv = std::move(argv);
  return DosOk;
}

// lp (cups-client) where it is, for its answer names the job; else lpr
// (cups-bsd), which takes the same -o options. The text is UTF-8, and the
// page of 80 columns by 66 lines is what CUPS's text filter makes of 12
// characters and 7 lines an inch inside these margins (in points) on A4:
// (595 - 2 * 57) / 72 * 12 = 80.2 and (842 - 72 - 91) / 72 * 7 = 66.0.
std::uint8_t LinuxPrinter::OpenSpooler(Job& job) const {
  const std::vector<std::string> options = {"-o", "document-format=text/plain;charset=utf-8",
                                            "-o", "cpi=12",
                                            "-o", "lpi=7",
                                            "-o", "page-left=57",
                                            "-o", "page-right=57",
                                            "-o", "page-top=72",
                                            "-o", "page-bottom=91"};
  for (const char* spooler : {"lp", "lpr"}) {
    const bool lp = std::string_view(spooler) == "lp";
    std::vector<std::string> argv = {spooler};
    // For a queue named buero this gives lp -d buero or lpr -P buero; without one the spooler
    // picks its default.
    if (!setting_.queue.empty()) argv.insert(argv.end(), {lp ? "-d" : "-P", setting_.queue});
    argv.insert(argv.end(), {lp ? "-t" : "-T", "zebterm"});
    argv.insert(argv.end(), options.begin(), options.end());
    if (OpenCommand(job, std::move(argv)) == DosOk) {
      job.text = true;
      return DosOk;
    }
  }
  return NotReady;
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
      if (error != DosOk) {
        Problem("Drucker: Befehl " + PrintableText(setting_.argv.empty() ? "" : setting_.argv[0]) + " nicht gefunden");
      }
      break;
    case PrinterSetting::Kind::Spooler:
      error = OpenSpooler(opened);
      if (error != DosOk) Problem("Drucker: kein Drucksystem da (lp oder lpr, Paket cups-client)");
      break;
    case PrinterSetting::Kind::Pdf:
      if (!PdfPrintout::Available()) return NotReady;
      opened.pdf = true;
      break;
  }
  if (error != DosOk) return error;
  opened.used = true;
  // The job number is the index in jobs_, so a closed job's slot is reused and not erased: with 0
  // and 2 in use and 1 closed, the new job is 1.
  auto free = std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return !j.used; });
  if (free == jobs_.end()) free = jobs_.insert(jobs_.end(), Job{});
  *free = std::move(opened);
  job = static_cast<int>(free - jobs_.begin());
  return DosOk;
}

std::uint8_t LinuxPrinter::StartCommand(Job& job) {
  PrintProcess process;
  if (const int error = StartPrintCommand(job.program, job.argv, process, job.text); error != 0) {
    // Later writes then fail with WriteFault instead of trying to start the command again each
    // time.
    job.broken = true;
    Problem("Drucker: " + PrintableText(job.argv.front()) + " startet nicht: " + std::strerror(error));
    return GeneralFailure;
  }
  job.pid = process.pid;
  job.fd = process.input;
  job.answer = process.output;
  return DosOk;
}

std::uint8_t LinuxPrinter::StartPdf(Job& job) {
  const int fd = CreateJobFile(setting_.path, std::time(nullptr), job.path);
  if (fd < 0) {
    // Saved first, as the calls below may change errno.
    const int error = errno;
    job.broken = true;
    Problem(DirectoryProblem(setting_.path, error));
    return error == ENOENT || error == ENOTDIR ? DosPathNotFound : DosAccessDenied;
  }
  job.document = PdfPrintout::Start(fd);
  if (!job.document) {
    // The descriptor is still ours here, and the file just created is removed, since it holds no
    // usable PDF.
    close(fd);
    unlink(job.path.c_str());
    job.broken = true;
    Problem("Drucker: PDF l\xc3\xa4sst sich nicht anlegen");
    return GeneralFailure;
  }
  job.fd = fd;
  return DosOk;
}

std::uint8_t LinuxPrinter::WriteJob(int job, std::span<const std::uint8_t> bytes) {
  Job* open = Find(job);
  if (open == nullptr) return DosInvalidHandle;
  if (open->broken) return WriteFault;
  // First write of a command job. A job that is closed without a write therefore starts no
  // command, and likewise leaves no PDF.
  if (!open->program.empty() && open->pid < 0) {
    if (std::uint8_t error = StartCommand(*open); error != DosOk) return error;
  }
  if (open->pdf && !open->document) {
    if (std::uint8_t error = StartPdf(*open); error != DosOk) return error;
  }
  // Set after a successful start, so JobEnded passes over jobs that did not get that far.
  open->printed = true;
  activity_.printing = true;
  activity_.jobBytes += bytes.size();
  if (!open->text && !open->pdf) return wait_.WriteAll(open->fd, bytes);
  text_.clear();
  open->converter.Add(bytes, text_);
  if (open->pdf) {
    open->document->Add(text_);
    return DosOk;
  }
  return wait_.WriteAll(open->fd, std::span(reinterpret_cast<const std::uint8_t*>(text_.data()), text_.size()));
}

// What a text or PDF job still owes at its end: the converter's last line,
// and the PDF's last page and trailer.
std::uint8_t LinuxPrinter::EndText(Job& job) {
  if (!job.printed || job.broken || (!job.text && !job.pdf)) return DosOk;
  text_.clear();
  job.converter.End(text_);
  if (job.text) {
    return text_.empty() ? DosOk
                         : wait_.WriteAll(job.fd, std::span(reinterpret_cast<const std::uint8_t*>(text_.data()),
                                                            text_.size()));
  }
  job.document->Add(text_);
  std::string failure = job.document->Finish();
  job.document.reset();
  if (failure.empty()) return DosOk;
  // A PDF cut short cannot be opened; it goes, and the status line says why.
  unlink(job.path.c_str());
  // Keeps JobEnded from naming this file as the last job and from clearing the problem set below.
  job.broken = true;
  Problem("Drucker: " + failure);
  return WriteFault;
}

// Call after EndText, whose failure it sees in broken. The raised jobsEnded then serves the
// callers as this job's number.
void LinuxPrinter::JobEnded(const Job& job) {
  if (!job.printed) return;
  activity_.printing = false;
  activity_.jobBytes = 0;
  ++activity_.jobsEnded;
  if (job.pdf) {
    if (!job.broken) activity_.lastJob = "PDF " + PrintableText(job.path);
  } else if (job.program.empty()) {
    activity_.lastJob = "in " + PrintableText(setting_.path);
  } else {
    activity_.lastJob = "an " + PrintableText(job.argv.front());
  }
  // A command's success is not known yet; Reaped clears the problem for it later.
  if (!job.broken && (job.pdf || job.program.empty())) activity_.problem.clear();
}

std::uint8_t LinuxPrinter::CloseJob(int job) {
  Job* open = Find(job);
  if (open == nullptr) return DosInvalidHandle;
  // The table is settled before any wait, so an ending signal during the
  // wait finds nothing half closed.
  Job closing = std::move(*open);
  *open = Job{};
  std::uint8_t result = EndText(closing);
  JobEnded(closing);
  // For a command this closes its input, so it sees the end of the text; it has to happen before
  // the wait in FinishCommand.
  if (closing.fd >= 0 && close(closing.fd) != 0 && errno == EIO) result = WriteFault;
  if (closing.pid > 0) {
    result = FinishCommand({closing.pid, closing.answer, activity_.jobsEnded, closing.argv.front()});
  } else if (closing.answer >= 0) {
    close(closing.answer);
  }
  ReapFinished();
  return result;
}

// True once the command has ended, with clean telling how; until then nothing here changes. Its
// answer is read and closed just once, after the end.
bool LinuxPrinter::Reaped(Finishing& finishing, bool& clean) {
  if (!ReapIfEnded(finishing.pid, clean)) return false;
  std::string answer;
  if (finishing.answer >= 0) {
    answer = ReadPrintOutput(finishing.answer);
    close(finishing.answer);
    finishing.answer = -1;
  }
  if (!clean) {
    // lp's messages name lp already ("lp: The printer or class does not exist.").
    const std::string said = FirstLine(answer);
    Problem("Drucker: " + (said.empty() ? PrintableText(finishing.name) + " meldet einen Fehler" : said));
  } else if (finishing.job == activity_.jobsEnded) {  // no later job has ended meanwhile
    // A command recorded as job 3 gets here while jobsEnded is still 3; once job 4 has ended, its
    // late answer leaves job 4's display alone.
    const std::string name = JobName(answer);
    if (!name.empty()) activity_.lastJob = "Auftrag " + name;
    activity_.problem.clear();
  }
  return true;
}

// Looks every few milliseconds until the command ends, FinishMs is over or a stop is asked. In the
// last two cases the job passes to finishing_ and counts as accepted; a later failure shows up as
// a problem text, not as a DOS error.
std::uint8_t LinuxPrinter::FinishCommand(Finishing finishing) {
  const Clock::time_point start = Clock::now();
  bool watchWake = true;
  while (!Expired(start)) {
    bool clean = false;
    if (Reaped(finishing, clean)) return clean ? DosOk : WriteFault;
    wait_.Slice(-1, 0, watchWake, ReapPollMs);
    if (wait_.StopIfAsked()) break;
  }
  finishing_.push_back(std::move(finishing));
  return DosOk;  // still printing; it is reaped later
}

void LinuxPrinter::ReapFinished() {
  // The predicate does the work: Reaped closes the answer and updates activity_, then its true
  // removes the element.
  std::erase_if(finishing_, [this](Finishing& finishing) {
    bool clean = false;
    return Reaped(finishing, clean);
  });
}

// Closes each job's input first and then waits once for all commands together, so three open jobs
// cost about one FinishMs at most, not three.
void LinuxPrinter::CloseAllJobs() {
  std::vector<Finishing> closed;
  for (Job& job : jobs_) {
    if (!job.used) continue;
    EndText(job);
    JobEnded(job);
    if (job.fd >= 0) close(job.fd);
    if (job.pid > 0) {
      closed.push_back({job.pid, job.answer, activity_.jobsEnded, job.argv.front()});
    } else if (job.answer >= 0) {
      close(job.answer);
    }
  }
  jobs_.clear();
  // A short grace for these commands to hand their jobs on; on an ending
  // signal or the abort chord the program goes at once and they finish alone.
  const Clock::time_point start = Clock::now();
  bool watchWake = true;
  auto ended = [this](Finishing& finishing) {
    bool clean = false;
    return Reaped(finishing, clean);
  };
  // The first pass runs before any wait, so commands that have ended already cost no time; another
  // follows each slice.
  for (std::erase_if(closed, ended); !closed.empty() && !Expired(start) && !wait_.EndAsked();
       std::erase_if(closed, ended)) {
    wait_.Slice(-1, 0, watchWake, ReapPollMs);
  }
  finishing_.insert(finishing_.end(), closed.begin(), closed.end());
  ReapFinished();
}

LinuxPrinter::Job* LinuxPrinter::Find(int job) {
  // Refuses the -1 of a handle without a job as well as closed slots.
  if (job < 0 || static_cast<std::size_t>(job) >= jobs_.size() || !jobs_[job].used) return nullptr;
  return &jobs_[job];
}

}  // namespace platform::linux_host
