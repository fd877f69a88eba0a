// Block throughput and directory search of the DOS services on real files.
// Usage: dos_bench [directory]   (default: a fresh directory in $TMPDIR)
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/LinuxDos.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Stands in for the console LinuxDos has to be given: output is dropped and a key read returns at
// once, so no measurement waits for a user.
class SilentConsole : public platform::ConsoleStream {
 public:
  void Put(std::uint8_t) override {}
  std::uint8_t GetKey() override { return 0x1A; }
  bool Ended() const override { return false; }
};

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main(int argc, char** argv) {
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable string.
  std::string pattern = (fs::temp_directory_path() / "zebdos-bench-XXXXXX").string();
  fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path(::mkdtemp(pattern.data()));
  fs::create_directories(root / "many");
  // Each temporary stream creates an empty file and closes it at the end of the statement, leaving
  // 5000 names, 0 to 4999, for the open and search tests.
  for (int i = 0; i < 5000; ++i) std::ofstream(root / "many" / ("a rather long file name " + std::to_string(i) + ".txt"));
  SilentConsole console;
  platform::linux_host::DosDrives::Roots roots;
  // Index 2 is drive C, counting from A as 0, which is why the paths below begin with C:.
  roots[2] = root.string();
  platform::linux_host::LinuxDos dos(roots, root.string(), console, nullptr);

  // 65536 blocks of 512 bytes are 33554432 bytes; the last offset, 65535 * 512 = 33553920, fits in
  // 32 bits.
  constexpr std::uint32_t Blocks = 65536;  // 32 MiB
  std::array<std::uint8_t, 512> block{};
  auto file = dos.Create("C:\\BENCH.DAT");
  auto start = Clock::now();
  for (std::uint32_t n = 0; n < Blocks; ++n) {
    // The seek is timed along with the write, as it is in the read loop.
    dos.Seek(file.value, n * 512);
    dos.Write(file.value, block);
  }
  double write = Seconds(start);
  start = Clock::now();
  for (std::uint32_t n = 0; n < Blocks; ++n) {
    dos.Seek(file.value, n * 512);
    dos.Read(file.value, block);
  }
  double read = Seconds(start);
  dos.Close(file.value);

  start = Clock::now();
  int opens = 200;
  for (int i = 0; i < opens; ++i) {
    auto opened = dos.Open("C:\\MANY\\ARATHE~1.TXT");
    // The comma expression prints the error, then yields 1 as the exit code.
    if (opened.error != 0) return std::fprintf(stderr, "open failed: %d\n", opened.error), 1;
    dos.Close(opened.value);
  }
  double open = Seconds(start) / opens;
  start = Clock::now();
  platform::FindRecord entry;
  int found = 0;
  for (auto error = dos.FindFirst("C:\\MANY\\*.*", 16, entry); error == 0; error = dos.FindNext(entry)) ++found;
  double search = Seconds(start);

  // 32 MiB are 33.55 million bytes, so 0.5 s would print 67.1 MB/s.
  std::printf("write 32 MiB in 512-byte blocks: %.1f MB/s\n", 32.0 * 1.048576 / write);
  std::printf("read 32 MiB in 512-byte blocks:  %.1f MB/s\n", 32.0 * 1.048576 / read);
  std::printf("open by alias in a directory of 5000 long names: %.2f ms\n", open * 1000);
  std::printf("find first/next over it (%d entries): %.1f ms\n", found, search * 1000);
  // Only the temporary directory is deleted; one named by the user keeps the files made here.
  if (argc <= 1) fs::remove_all(root);
  return 0;
}
