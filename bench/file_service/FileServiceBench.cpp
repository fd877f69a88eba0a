// How fast the remote system's files move through zebterm: the simulator
// creates a file, writes it block by block with WriteBlock, and reads it back
// with ReadBlock, asking GetStatus after every block as the remote system
// does; zebterm runs in tmux (100x30, so the status row below the picture
// follows the transfer) in a scratch directory that is its drive C, its COM1
// on a pty. The runs alternate between the status shown and
// ZEBTERM_STATUS=off, so both are measured under the same load. The file on
// disk and every block read back are checked. A pty has no line rate, so the
// figures are what the PC manages.
//
//   file_service_bench [--bytes N] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/Tmux.h"
#include "tools/tmux/ScratchDirectory.h"
#include "tools/sim/RemotePeer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

struct Timing {
  double write = 0;  // seconds for all WriteBlock commands and their GetStatus
  double read = 0;
};

sim::Block Pattern(std::uint16_t block) {
  sim::Block data;
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((block * 7 + i * 13 + i / 256) & 0xFF);
  return data;
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool WriteAll(sim::RemotePeer& peer, std::uint16_t blocks) {
  if (!peer.CreateFile(0, "C:\\MESSUNG.DAT") || peer.GetStatus() != 0) return false;
  for (std::uint16_t block = 0; block < blocks; ++block) {
    if (!peer.WriteBlock(0, block, Pattern(block)) || peer.GetStatus() != 0) return false;
  }
  return peer.CloseFile(0) && peer.GetStatus() == 0;
}

bool ReadAll(sim::RemotePeer& peer, std::uint16_t blocks) {
  if (!peer.OpenFile(0, "C:\\MESSUNG.DAT") || peer.GetStatus() != 0) return false;
  for (std::uint16_t block = 0; block < blocks; ++block) {
    auto data = peer.ReadBlock(0, block);
    if (!data || *data != Pattern(block) || peer.GetStatus() != 0) return false;
  }
  return peer.CloseFile(0) && peer.GetStatus() == 0;
}

bool FileMatches(const std::string& path, std::uint16_t blocks) {
  auto bytes = FileBytes(path);
  if (bytes.size() != std::size_t{blocks} * sim::protocol::BlockSize) return false;
  for (std::uint16_t block = 0; block < blocks; ++block) {
    auto data = Pattern(block);
    if (!std::equal(data.begin(), data.end(), bytes.begin() + std::ptrdiff_t{block} * 512)) return false;
  }
  return true;
}

std::optional<Timing> Run(std::uint16_t blocks, bool status) {
  e2e::ScratchDirectory scratch{"zeb-bench-"};
  sim::RemotePeer peer;
  e2e::Tmux tmux;
  e2e::Environment environment{{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"ZEBTERM_COM1", peer.SlavePath()},
                               {"ZEBTERM_LPT1", "/dev/null"}, {"ZEBTERM_STATUS", status ? "on" : "off"}};
  if (scratch.Path().empty() || !peer.Ok() || !tmux.Start({ZEBTERM_PATH}, environment, scratch.Path(), 100, 30) ||
      !tmux.WaitForText("<Taste>", 10s) || !tmux.SendKeys({"Enter"}) || !peer.AnswerHandshake(10s) ||
      !peer.ClearScreen())
    return std::nullopt;
  Timing timing;
  auto start = Clock::now();
  bool ok = WriteAll(peer, blocks);
  timing.write = Seconds(Clock::now() - start).count();
  ok = ok && FileMatches(scratch.Path() + "/MESSUNG.DAT", blocks);
  start = Clock::now();
  ok = ok && ReadAll(peer, blocks);
  timing.read = Seconds(Clock::now() - start).count();
  peer.End();
  tmux.WaitForExit(5s);
  if (!ok) std::fprintf(stderr, "file_service_bench: a block went wrong\n");
  return ok ? std::optional(timing) : std::nullopt;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t bytes = std::size_t{1024} * 1024;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bytes") == 0) bytes = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  const auto blocks = static_cast<std::uint16_t>(std::clamp<std::size_t>(bytes / 512, 1, 65535));
  if (!e2e::Tmux::Available()) {
    std::fprintf(stderr, "file_service_bench: tmux is not installed\n");
    return 1;
  }
  std::vector<double> writes[2], reads[2];
  for (int run = 0; run < runs; ++run) {
    for (int shown = 1; shown >= 0; --shown) {
      if (auto timing = Run(blocks, shown == 1)) {
        writes[shown].push_back(timing->write);
        reads[shown].push_back(timing->read);
      }
    }
  }
  if (writes[0].empty() || writes[1].empty()) {
    std::printf("file service: no result\n");
    return 1;
  }
  const double megabytes = blocks * 512.0 / 1e6;
  std::printf("file service, %u blocks of 512 bytes through zebterm on a pty, GetStatus after each block\n", blocks);
  std::printf("(goal 1 MB/s each way, status shown no slower than without; 57600 baud would be 0.00576 MB/s)\n");
  for (int shown = 1; shown >= 0; --shown) {
    const char* label = shown == 1 ? "status shown" : "status off  ";
    std::printf("%s  WriteBlock  %7.2f MB/s  (median of %zu runs, best %.2f MB/s)\n", label,
                megabytes / Median(writes[shown]), writes[shown].size(),
                megabytes / *std::min_element(writes[shown].begin(), writes[shown].end()));
    std::printf("%s  ReadBlock   %7.2f MB/s  (median of %zu runs, best %.2f MB/s)\n", label,
                megabytes / Median(reads[shown]), reads[shown].size(),
                megabytes / *std::min_element(reads[shown].begin(), reads[shown].end()));
  }
  return 0;
}
