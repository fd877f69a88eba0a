// How fast text from the line reaches a real terminal: 1 MiB of printable
// text and a final marker, written by the simulator into a pty, read by the
// terminal program in tmux (80x25). Two times per run: until the pty has
// taken the last byte (the program has read all but what the kernel holds),
// and until tmux shows the marker. zebterm (after its handshake) and picocom
// on the same kind of pty, in the same run.
//
//   display_bench [--bytes N] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::optional<Timing> RunZebterm(std::size_t bytes, int run) {
  sim::RemotePeer peer;
  e2e::Tmux tmux;
  e2e::Environment environment{{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"ZEBTERM_COM1", peer.SlavePath()},
                               {"ZEBTERM_LPT1", "/dev/null"}};
  if (!peer.Ok() || !tmux.Start({ZEBTERM_PATH}, environment) || !tmux.WaitForText("<Taste>", 10s) ||
      !tmux.SendKeys({"Enter"}) || !peer.AnswerHandshake(10s) || !peer.ClearScreen())
    return std::nullopt;
  auto timing = Feed(peer, tmux, bytes, run);
  peer.End();
  tmux.WaitForExit(5s);
  return timing;
}

std::optional<Timing> RunPicocom(std::size_t bytes, int run) {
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
  return Feed(peer, tmux, bytes, run);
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
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bytes") == 0) bytes = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  if (!e2e::Tmux::Available()) {
    std::fprintf(stderr, "display_bench: tmux is not installed\n");
    return 1;
  }
  const bool picocom = PicocomInstalled();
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
