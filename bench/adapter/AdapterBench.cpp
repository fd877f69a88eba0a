// zebterm on a modelled USB serial adapter (tools/adapter, sim::AdapterLine):
// each modem-line request costs a control transfer, the line is paced at its
// baud rate in both directions and bytes reach zebterm in the adapter's
// latency-timer packets. For a remote system that sends freely, one that
// sends only while zebterm's RTS is up and one that sends a byte per rising
// edge of it: screen text as a share of the line rate; WriteBlock and
// ReadBlock, each followed by GetStatus, in blocks per second as a share of
// what the line allows for their bytes; and the modem-line requests zebterm
// made per byte on the line. Every block is checked.
//
//   adapter_bench [--baud N] [--modem-ms MS] [--latency-ms MS] [--seconds S] [--remote free|level|edge]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim/RemotePeer.h"
#include "tools/tmux/ScratchDirectory.h"
#include "tools/tmux/Tmux.h"

#ifndef ZEB_ADAPTER_SHIM_PATH
#define ZEB_ADAPTER_SHIM_PATH ""
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using Remote = sim::AdapterModel::Remote;

// Bytes on the line per block and its GetStatus, one after the other, since
// the remote system waits for each reply: WriteBlock DC1 code slot block(2)
// data(512), or ReadBlock DC1 code slot block(2) and 512 back; then DC1 code
// and the status byte back.
constexpr double LineBytesPerBlock = 5 + 512 + 2 + 1;
// A free remote runs ahead of a slow zebterm by what the pty holds; more than
// that would hold the remote up for longer than it waits.
constexpr std::size_t MaxTextBytes = 16 * 1024;

struct Phase {
  double seconds = 0;
  double units = 0;          // bytes of text, or blocks
  double lineBytes = 0;      // bytes on the line in both directions
  double lineRequests = 0;   // modem-line requests zebterm made meanwhile
  bool ok = false;
};

struct Result {
  Phase text, write, read;
};

struct Settings {
  sim::AdapterModel model;
  double seconds = 8;
  std::vector<Remote> remotes{Remote::Free, Remote::Level, Remote::Edge};
};

sim::Block Pattern(std::uint16_t block) {
  sim::Block data;
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>((block * 11 + i * 7) & 0xFF);
  return data;
}

class Meter {
 public:
  explicit Meter(sim::AdapterLine& line) : line_(line), start_(line.Counts()), began_(Clock::now()) {}
  Phase Done(double units, bool ok) const {
    const sim::AdapterCounts now = line_.Counts();
    Phase phase;
    phase.seconds = Seconds(Clock::now() - began_).count();
    phase.units = units;
    phase.lineBytes = static_cast<double>(now.toTerminal + now.fromTerminal - start_.toTerminal - start_.fromTerminal);
    phase.lineRequests = static_cast<double>(now.lineRequests - start_.lineRequests);
    phase.ok = ok;
    return phase;
  }
  double Elapsed() const { return Seconds(Clock::now() - began_).count(); }

 private:
  sim::AdapterLine& line_;
  sim::AdapterCounts start_;
  Clock::time_point began_;
};

// Lines of 78 printable characters and CR LF for the time budget, then a marker.
Phase Text(sim::RemotePeer& peer, sim::AdapterLine& line, e2e::Tmux& tmux, double budget) {
  Meter meter(line);
  std::size_t sent = 0;
  for (std::size_t row = 0; meter.Elapsed() < budget && sent < MaxTextBytes; ++row) {
    std::string text;
    for (std::size_t i = 0; i < 78; ++i) text += static_cast<char>(0x21 + (row + i) % 94);
    text += "\r\n";
    if (!peer.Text(text)) {
      std::fprintf(stderr, "adapter_bench: the text stalled after %zu bytes\n", sent);
      return meter.Done(0, false);
    }
    sent += text.size();
  }
  const std::string marker = "ENDE-DER-MESSUNG";
  if (!peer.Text(marker)) return meter.Done(0, false);
  sent += marker.size();
  bool shown = tmux.WaitUntil(
      [&](const std::vector<std::string>& rows) {
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row == marker; });
      },
      300s);
  if (!shown) std::fprintf(stderr, "adapter_bench: the text's end was not shown\n");
  return meter.Done(static_cast<double>(sent), shown);
}

Phase Write(sim::RemotePeer& peer, sim::AdapterLine& line, double budget, std::uint16_t& blocks) {
  if (!peer.CreateFile(0, "C:\\MESSUNG.DAT") || peer.GetStatus(30s) != 0) return {};
  Meter meter(line);
  blocks = 0;
  while (blocks < 2 || (meter.Elapsed() < budget && blocks < 2000)) {
    if (!peer.WriteBlock(0, blocks, Pattern(blocks)) || peer.GetStatus(30s) != 0) return meter.Done(blocks, false);
    ++blocks;
  }
  Phase phase = meter.Done(blocks, true);
  phase.ok = peer.CloseFile(0) && peer.GetStatus(30s) == 0;
  return phase;
}

Phase Read(sim::RemotePeer& peer, sim::AdapterLine& line, std::uint16_t blocks) {
  if (!peer.OpenFile(1, "C:\\MESSUNG.DAT") || peer.GetStatus(30s) != 0) return {};
  Meter meter(line);
  for (std::uint16_t block = 0; block < blocks; ++block) {
    auto data = peer.ReadBlock(1, block, 60s);
    if (!data || *data != Pattern(block) || peer.GetStatus(30s) != 0) return meter.Done(block, false);
  }
  Phase phase = meter.Done(blocks, true);
  phase.ok = peer.CloseFile(1) && peer.GetStatus(30s) == 0;
  return phase;
}

std::optional<Result> Run(const Settings& settings, Remote remote) {
  sim::AdapterModel model = settings.model;
  model.remote = remote;
  e2e::ScratchDirectory scratch{"zeb-bench-"};
  sim::RemotePeer peer(model);
  if (!peer.Ok()) {
    std::fprintf(stderr, "adapter_bench: %s\n", peer.Line().Failure().c_str());
    return std::nullopt;
  }
  sim::AdapterLine& line = *peer.Line().Adapter();
  e2e::Tmux tmux;
  e2e::Environment environment{{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}, {"ZEBTERM_COM1", peer.SlavePath()},
                               {"ZEBTERM_LPT1", "/dev/null"}};
  for (const auto& variable : line.Environment()) environment.push_back(variable);
  if (scratch.Path().empty() || !tmux.Start({ZEBTERM_PATH}, environment, scratch.Path()) ||
      !tmux.WaitForText("<Taste>", 10s) || !tmux.SendKeys({"Enter"}) || !peer.AnswerHandshake(10s) ||
      !peer.ClearScreen())
    return std::nullopt;
  Result result;
  result.text = Text(peer, line, tmux, settings.seconds);
  std::uint16_t blocks = 0;
  if (result.text.ok) result.write = Write(peer, line, settings.seconds, blocks);
  if (result.write.ok) result.read = Read(peer, line, blocks);
  peer.End();
  tmux.WaitForExit(30s);
  if (line.Counts().lostReports != 0) std::fprintf(stderr, "adapter_bench: reports of the modem lines were lost\n");
  return result;
}

std::string Cell(const Phase& phase, double lineUnitsPerSecond, const char* unit) {
  if (!phase.ok || phase.seconds <= 0) return "failed";
  const double rate = phase.units / phase.seconds;
  char text[64];
  std::snprintf(text, sizeof text, "%7.1f %s %5.1f %%", rate, unit, 100 * rate / lineUnitsPerSecond);
  return text;
}

std::string PerByte(const Phase& phase) {
  if (!phase.ok || phase.lineBytes <= 0) return "  -  ";
  char text[16];
  std::snprintf(text, sizeof text, "%5.2f", phase.lineRequests / phase.lineBytes);
  return text;
}

bool ParseOptions(int argc, char** argv, Settings& settings) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--remote") {
      auto remote = sim::ParseRemote(argv[i + 1]);
      if (!remote) return false;
      settings.remotes = {*remote};
      continue;
    }
    const double value = std::strtod(argv[i + 1], nullptr);
    if (name == "--baud") {
      settings.model.baud = static_cast<int>(value);
    } else if (name == "--modem-ms") {
      settings.model.modemMs = value;
    } else if (name == "--latency-ms") {
      settings.model.latencyMs = static_cast<int>(value);
    } else if (name == "--seconds") {
      settings.seconds = value;
    } else {
      return false;
    }
  }
  return (argc % 2) == 1 && settings.model.baud > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  settings.model.baud = 57600;
  settings.model.modemMs = 1.0;
  settings.model.latencyMs = 16;
  settings.model.shim = ZEB_ADAPTER_SHIM_PATH;
  if (!ParseOptions(argc, argv, settings)) {
    std::fprintf(stderr, "usage: adapter_bench [--baud N] [--modem-ms MS] [--latency-ms MS] [--seconds S] [--remote KIND]\n");
    return 2;
  }
  if (!e2e::Tmux::Available()) {
    std::fprintf(stderr, "adapter_bench: tmux is not installed\n");
    return 1;
  }
  const double lineBytesPerSecond = settings.model.baud / 10.0;
  const double lineBlocksPerSecond = lineBytesPerSecond / LineBytesPerBlock;
  std::printf("zebterm on a modelled USB adapter: %d baud 8N1 (%.0f bytes/s), %g ms per modem-line request,\n"
              "latency timer %d ms (1 ms in low-latency mode); blocks with GetStatus after each, the line allows "
              "%.2f blocks/s\n",
              settings.model.baud, lineBytesPerSecond, settings.model.modemMs, settings.model.latencyMs,
              lineBlocksPerSecond);
  std::printf("%-6s  %-22s  %-24s  %-24s  %s\n", "remote", "screen text", "WriteBlock+GetStatus", "ReadBlock+GetStatus",
              "modem-line requests per byte (text/write/read)");
  bool any = false;
  for (Remote remote : settings.remotes) {
    auto result = Run(settings, remote);
    if (!result) {
      std::printf("%-6s  no result\n", sim::RemoteName(remote));
      continue;
    }
    any = true;
    std::printf("%-6s  %-22s  %-24s  %-24s  %s / %s / %s\n", sim::RemoteName(remote),
                Cell(result->text, lineBytesPerSecond, "B/s").c_str(),
                Cell(result->write, lineBlocksPerSecond, "blk/s").c_str(),
                Cell(result->read, lineBlocksPerSecond, "blk/s").c_str(), PerByte(result->text).c_str(),
                PerByte(result->write).c_str(), PerByte(result->read).c_str());
    std::fflush(stdout);
  }
  return any ? 0 : 1;
}
