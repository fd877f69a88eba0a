// The printer's text path on a 10 MiB job: bytes a second of the CP437 text
// converter alone, and of converter and PDF writer together, beside the
// 5760 bytes a second of a 57600 baud line; and the PDF writer's peak memory,
// measured in a child of its own, so it is the job's and not the bench's.
// Usage: printing_bench [PDF [MIB]]   (keeps the PDF made, else it goes; a job of MIB MiB, default 10)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/PdfPrintout.h"
#include "platform/linux/PrintoutText.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::linux_host::PdfPrintout;
using platform::linux_host::PrintoutText;

std::size_t JobBytes = 10u << 20;
constexpr double LineRate = 5760;  // 57600 baud, 10 bits a byte

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A printout as a ZEB68 program makes one: a framed table with umlauts, some
// bold and underlining, 60 lines and a form feed a page.
std::vector<std::uint8_t> Job() {
  std::string page =
      "\x1b@\x1b"
      "E\xc9" +
      std::string(76, '\xcd') +
      "\xbb\x1b"
      "F\r\n";
  for (int line = 0; line < 58; ++line) {
    std::string number = std::to_string(line);
    number.resize(4, ' ');
    std::string text = " Position " + number + "  \tM\x81hle \x84\x94\x81 Summe \xab \xac 20\xf8";
    text.resize(76 - 6, ' ');  // the tab prints as 7 blanks, from column 17 to 24
    page += "\xba\x1b-\x01" + text + "\x1b-" + std::string(1, '\0') + "\xba\r\n";
  }
  page += "\xc8" + std::string(76, '\xcd') + "\xbc\r\n\x0c";
  std::vector<std::uint8_t> job;
  while (job.size() < JobBytes) job.insert(job.end(), page.begin(), page.end());
  job.resize(JobBytes);
  return job;
}

// The job as the printer gets it from the line: a byte at a time would be
// unfair to neither, so in the 512-byte pieces of a file block.
constexpr std::size_t Piece = 512;

double ConverterRate(const std::vector<std::uint8_t>& job) {
  PrintoutText converter;
  std::string out;
  std::size_t made = 0;
  const Clock::time_point start = Clock::now();
  for (std::size_t at = 0; at < job.size(); at += Piece) {
    out.clear();
    converter.Add(std::span(job).subspan(at, std::min(Piece, job.size() - at)), out);
    made += out.size();
  }
  converter.End(out);
  const double seconds = Seconds(start);
  std::printf("converter:        %7.1f MB/s  (%zu bytes of UTF-8 from %zu)\n",
              static_cast<double>(job.size()) / seconds / 1e6, made, job.size());
  return static_cast<double>(job.size()) / seconds;
}

// In a child: the job through converter and PDF writer into path; prints the
// rate, the pages and the child's peak resident memory.
int PdfJob(const std::vector<std::uint8_t>& job, const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const Clock::time_point start = Clock::now();
  std::unique_ptr<PdfPrintout> pdf = PdfPrintout::Start(fd);
  if (!pdf) return 2;
  PrintoutText converter;
  std::string out;
  for (std::size_t at = 0; at < job.size(); at += Piece) {
    out.clear();
    converter.Add(std::span(job).subspan(at, std::min(Piece, job.size() - at)), out);
    pdf->Add(out);
  }
  out.clear();
  converter.End(out);
  pdf->Add(out);
  const std::string failure = pdf->Finish();
  const double seconds = Seconds(start);
  close(fd);
  if (!failure.empty()) return 3;
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  std::printf("converter + PDF:  %7.2f MB/s  %.1f s for the job, %.0f times a 57600 baud line\n",
              static_cast<double>(job.size()) / seconds / 1e6, seconds,
              static_cast<double>(job.size()) / seconds / LineRate);
  // The child shares the bench's copy of the job, which counts as resident once read.
  std::printf("peak memory:      %7.1f MiB resident at most, %.1f MiB of it the PDF writer's (the job: %zu MiB)\n",
              static_cast<double>(after.ru_maxrss) / 1024,
              static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024, job.size() >> 20);
  std::printf("PDF:              %7.1f MiB\n", static_cast<double>(fs::file_size(path)) / (1 << 20));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) JobBytes = std::stoul(argv[2]) << 20;
  const std::vector<std::uint8_t> job = Job();
  std::printf("a %zu MiB printout; the line brings %.0f bytes a second (%.0f minutes for it)\n", JobBytes >> 20,
              LineRate, static_cast<double>(JobBytes) / LineRate / 60);
  ConverterRate(job);
  if (!PdfPrintout::Available()) {
    std::printf("PDF: this build has no cairo and pango\n");
    return 0;
  }
  std::string pattern = (fs::temp_directory_path() / "zebprint-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string path = argc > 1 ? argv[1] : pattern + "/job.pdf";
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const int code = PdfJob(job, path);
    std::fflush(stdout);
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (argc <= 1) fs::remove_all(pattern);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf("PDF: the writer failed (%d)\n", status);
    return 1;
  }
  return 0;
}
