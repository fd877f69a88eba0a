// How fast text from the line reaches a real terminal: 1 MiB of printable
// text and a final marker, written by the simulator into a pty, read by the
// terminal program in tmux (80x25). Two times per run: until the pty has
// taken the last byte (the program has read all but what the kernel holds),
// and until tmux shows the marker. zebterm (after its handshake) and picocom
// on the same kind of pty, in the same run.
//
// With --paced SECONDS it measures instead the CPU each program uses while
// text comes at the line rate of 57600 baud (5760 bytes a second, one byte at
// a time), from its process's run time in /proc.
//
//   display_bench [--bytes N] [--runs N] [--paced SECONDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/tmux/Tmux.h"
#include "tools/sim/RemotePeer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

struct Timing {
  double taken = 0;  // seconds until the pty took the last byte
  double shown = 0;  // seconds until the marker was on the screen
};

// Lines of 78 printable characters and CR LF, then the marker on a line of its own.
std::string Payload(std::size_t bytes, const std::string& marker) {
  std::string text;
  text.reserve(bytes + marker.size());
  for (std::size_t line = 0; text.size() + 80 <= bytes; ++line) {
    for (std::size_t i = 0; i < 78; ++i) text += static_cast<char>(0x21 + (line + i) % 94);
    text += "\r\n";
  }
  text.append(bytes - text.size(), '.');
  return text + "\r\n" + marker;
}

std::optional<Timing> Feed(sim::RemotePeer& peer, e2e::Tmux& tmux, std::size_t bytes, int run) {
  const std::string marker = "ENDE-DER-MESSUNG-" + std::to_string(run);
  const std::string text = Payload(bytes, marker);
  const auto start = Clock::now();
  if (!peer.Text(text)) return std::nullopt;
  Timing timing;
  timing.taken = Seconds(Clock::now() - start).count();
  if (!tmux.WaitUntil(
          [&](const std::vector<std::string>& rows) {
            return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row == marker; });
          },
          120s))
    return std::nullopt;
  timing.shown = Seconds(Clock::now() - start).count();
  return timing;
}

constexpr double LineBytesPerSecond = 5760;

std::optional<std::uint64_t> RunNanoseconds(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/schedstat");
  std::uint64_t nanoseconds = 0;
  if (!(stat >> nanoseconds)) return std::nullopt;
  return nanoseconds;
}

// Percent of one core while the line brings text at its own rate.
std::optional<double> PacedCpu(sim::RemotePeer& peer, e2e::Tmux& tmux, double seconds) {
  const std::string pid = tmux.Query("#{pane_pid}");
  const std::string text = Payload(static_cast<std::size_t>(seconds * LineBytesPerSecond) + 200, "ENDE");
  const auto before = RunNanoseconds(pid);
  const auto start = Clock::now();
  std::size_t sent = 0;
  while (sent < text.size()) {
    const auto due = static_cast<std::size_t>(Seconds(Clock::now() - start).count() * LineBytesPerSecond);
    if (due > sent) {
      const std::size_t count = std::min(due, text.size()) - sent;
      if (!peer.Send({reinterpret_cast<const std::uint8_t*>(text.data()) + sent, count})) return std::nullopt;
      sent += count;
    }
    std::this_thread::sleep_for(100us);
  }
  const auto after = RunNanoseconds(pid);
  const double wall = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  if (!before || !after) return std::nullopt;
  return 100.0 * static_cast<double>(*after - *before) / wall;
}

// Each program on its own pty in tmux, ready for the text; the measurement is passed in.
template <class Measure>
auto InZebterm(Measure measure) -> decltype(measure(std::declval<sim::RemotePeer&>(), std::declval<e2e::Tmux&>())) {
  sim::RemotePeer peer;
  e2e::Tmux tmux;
  e2e::Environment environment{{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"ZEBTERM_COM1", peer.SlavePath()},
                               {"ZEBTERM_LPT1", "/dev/null"}};
  if (!peer.Ok() || !tmux.Start({ZEBTERM_PATH, "57600"}, environment) || !tmux.WaitForText("<Taste>", 10s) ||
      !tmux.SendKeys({"Enter"}) || !peer.AnswerHandshake(10s) || !peer.ClearScreen())
    return std::nullopt;
  auto result = measure(peer, tmux);
  peer.End();
  tmux.WaitForExit(5s);
  return result;
}

template <class Measure>
auto InPicocom(Measure measure) -> decltype(measure(std::declval<sim::RemotePeer&>(), std::declval<e2e::Tmux&>())) {
  sim::RemotePeer peer;
  e2e::Tmux tmux;
  if (!peer.Ok() || !tmux.Start({"picocom", "-b", "57600", "--noreset", "--quiet", peer.SlavePath()},
                                {{"LANG", "C.UTF-8"}}))
    return std::nullopt;
  // picocom says nothing with --quiet: a first line shows that it reads the line.
  for (auto waited = 0ms; waited < 10s; waited += 200ms) {
    if (!peer.Text("bereit\r\n")) return std::nullopt;
    if (tmux.WaitForText("bereit", 200ms)) break;
  }
  if (!tmux.WaitForText("bereit", 0ms)) return std::nullopt;
  return measure(peer, tmux);
}

void ReportCpu(const char* name, std::vector<double> percents) {
  if (percents.empty()) {
    std::printf("%-8s  no result\n", name);
    return;
  }
  std::sort(percents.begin(), percents.end());
  std::printf("%-8s  %5.2f %% of a core  (median of %zu; %.2f .. %.2f)\n", name, percents[percents.size() / 2],
              percents.size(), percents.front(), percents.back());
}

std::optional<Timing> RunZebterm(std::size_t bytes, int run) {
  return InZebterm([&](sim::RemotePeer& peer, e2e::Tmux& tmux) { return Feed(peer, tmux, bytes, run); });
}

std::optional<Timing> RunPicocom(std::size_t bytes, int run) {
  return InPicocom([&](sim::RemotePeer& peer, e2e::Tmux& tmux) { return Feed(peer, tmux, bytes, run); });
}

bool PicocomInstalled() { return e2e::RunCommand({"picocom", "--help"}, 5s).exitCode >= 0; }

void Report(const char* name, std::vector<Timing> timings, std::size_t bytes) {
  if (timings.empty()) {
    std::printf("%-8s  no result\n", name);
    return;
  }
  std::sort(timings.begin(), timings.end(), [](const Timing& a, const Timing& b) { return a.shown < b.shown; });
  const Timing& median = timings[timings.size() / 2];
  const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
  std::printf("%-8s  read %7.2f MiB/s  shown %7.2f MiB/s  (median of %zu; shown after %.3f s; best %.2f MiB/s)\n",
              name, mib / median.taken, mib / median.shown, timings.size(), median.shown, mib / timings.front().shown);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t bytes = std::size_t{1024} * 1024;
  int runs = 5;
  double paced = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bytes") == 0) bytes = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--paced") == 0) paced = std::atof(argv[i + 1]);
  }
  if (!e2e::Tmux::Available()) {
    std::fprintf(stderr, "display_bench: tmux is not installed\n");
    return 1;
  }
  const bool picocom = PicocomInstalled();
  if (paced > 0) {
    auto measure = [paced](sim::RemotePeer& peer, e2e::Tmux& tmux) { return PacedCpu(peer, tmux, paced); };
    std::vector<double> zebterm, other;
    for (int run = 0; run < runs; ++run) {
      if (auto cpu = InZebterm(measure)) zebterm.push_back(*cpu);
      if (picocom) {
        if (auto cpu = InPicocom(measure)) other.push_back(*cpu);
      }
    }
    std::printf("CPU while text comes at 57600 baud for %.0f s, one byte at a time\n", paced);
    ReportCpu("zebterm", zebterm);
    if (picocom) ReportCpu("picocom", other);
    return zebterm.empty() ? 1 : 0;
  }
  std::vector<Timing> zebterm, other;
  for (int run = 0; run < runs; ++run) {
    if (auto timing = RunZebterm(bytes, run)) zebterm.push_back(*timing);
    if (picocom) {
      if (auto timing = RunPicocom(bytes, run)) other.push_back(*timing);
    }
  }
  std::printf("display throughput, %zu bytes of text into tmux 80x25 (57600 baud would be 0.0055 MiB/s)\n", bytes);
  Report("zebterm", zebterm, bytes);
  if (picocom) {
    Report("picocom", other, bytes);
  } else {
    std::printf("picocom   not installed: no comparison\n");
  }
  return zebterm.empty() ? 1 : 0;
}
