// Block throughput of the file commands in the core: WriteBlock and ReadBlock
// through the dispatcher and the line driver, over the scripted UART and the
// in-memory DOS, so the figure is the core's own cost per block (register
// polling of the line driver included), without a serial device or a disk.
// Usage: file_slots_bench [blocks]   (default 8192 = 4 MiB each way)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "terminal/FileSlotTable.h"
#include "tests/fakes/MemoryDos.h"
#include "tests/fakes/TerminalRig.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<std::uint8_t> Blocks(std::uint8_t code, int blocks) {
  std::vector<std::uint8_t> stream;
  for (int n = 0; n < blocks; ++n) {
    stream.insert(stream.end(), {0x11, code, 0, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    if (code == 4) stream.insert(stream.end(), 512, static_cast<std::uint8_t>(n));
  }
  return stream;
}

}  // namespace

int main(int argc, char** argv) {
  int blocks = argc > 1 ? std::atoi(argv[1]) : 8192;
  fakes::MemoryDos dos;
  dos.SetCapacity('C', 0x7FFFFFFF);
  fakes::TerminalRig rig;
  rig.uart.SetRecording(false);
  terminal::FileSlotTable slots{rig.link, dos};
  slots.ServeOn(rig.commands);
  rig.Play({0x11, 6, 0, 8, 'B', 'E', 'N', 'C', 'H', '.', 'D', 'T'});

  double megabytes = blocks * 512.0 / 1e6;
  Clock::time_point start = Clock::now();
  rig.Play(Blocks(4, blocks));
  double write = Seconds(start);
  rig.uart.ClearRecords();
  start = Clock::now();
  rig.Play(Blocks(3, blocks));
  double read = Seconds(start);
  bool ok = slots.Status() == 0 && rig.uart.Transmitted().size() == static_cast<std::size_t>(blocks) * 512;
  std::printf("WriteBlock: %d blocks in %.3f s, %.1f MB/s\n", blocks, write, megabytes / write);
  std::printf("ReadBlock:  %d blocks in %.3f s, %.1f MB/s%s\n", blocks, read, megabytes / read, ok ? "" : " (FAILED)");
  return ok ? 0 : 1;
}
