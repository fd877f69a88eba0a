#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;
using Millis = std::chrono::milliseconds;

// A USB serial adapter between the terminal program and the remote system,
// modelled on a pty: the interposer (tools/adapter) gives the slave modem
// lines that cost a control transfer each and reports their changes here,
// and the remote system's side of the line paces and gates its bytes as a
// real line and remote would.
struct AdapterModel {
  enum class Remote {
    Free,   // sends whenever it has something
    Level,  // starts a byte only while its CTS (the terminal's RTS) is up
    Edge,   // one byte per rising edge of the terminal's RTS
  };
  Remote remote = Remote::Free;
  // Each modem-line request of the terminal program.
  double modemMs = 1.0;
  // The adapter's latency timer: bytes from the remote system reach the
  // terminal program in packets, on a tick of this period or when a packet
  // is full. The terminal program's low-latency mode shortens it to 1 ms, as
  // it does the latency timer of an FTDI chip. 0: each byte at once.
  int latencyMs = 0;
  // 8N1 at this rate in both directions; 0: as fast as the pty goes.
  int baud = 0;
  // The serial flags: accept, refuse-set (TIOCSSERIAL fails), refuse (both fail).
  std::string serial = "accept";
  // The interposer library that the terminal program must be started with.
  std::string shim;
};

std::optional<AdapterModel::Remote> ParseRemote(std::string_view name);
const char* RemoteName(AdapterModel::Remote remote);

// What the line has seen since it was made.
struct AdapterCounts {
  std::uint64_t lineRequests = 0;  // modem-line requests that named a line: one transfer each
  std::uint64_t lineChanges = 0;   // those that changed DTR or RTS
  std::uint64_t rtsRises = 0;
  std::uint64_t lostReports = 0;   // gaps in the reports' numbering
  std::uint64_t serialChanges = 0;
  std::uint64_t toTerminal = 0;    // bytes the remote system put on the line
  std::uint64_t fromTerminal = 0;
  bool dtr = false;
  bool rts = false;
  bool lowLatency = false;
};

// The remote system's end of a pty that the terminal program uses as an
// adapter. A thread of its own moves the bytes at the model's times and
// takes the interposer's reports; PtyLine hands its transfers to it.
class AdapterLine {
 public:
  // master is the pty's master end, which stays the caller's.
  AdapterLine(int master, const std::string& slavePath, const AdapterModel& model);
  ~AdapterLine();
  AdapterLine(const AdapterLine&) = delete;
  AdapterLine& operator=(const AdapterLine&) = delete;

  bool Ok() const { return failure_.empty(); }
  const std::string& Failure() const { return failure_; }
  const AdapterModel& Model() const { return model_; }

  // What the terminal program needs in its environment to see the adapter:
  // the interposer preloaded and told the device and where to report.
  std::vector<std::pair<std::string, std::string>> Environment() const;

  // Returns once the remote system has put all but the last two bytes on the
  // line, so that a next Send finds the line still busy; false when it could
  // put none for a whole timeout (what is left is then dropped).
  bool Send(std::span<const std::uint8_t> bytes, Millis timeout);
  // What has arrived over the line, waiting up to the timeout for a first byte.
  Bytes Receive(Millis timeout);

  AdapterCounts Counts() const;
  // Seconds a byte takes on the line; 0 without pacing.
  double ByteSeconds() const { return std::chrono::duration<double>(byteTime_).count(); }

 private:
  using Clock = std::chrono::steady_clock;
  using Nanos = std::chrono::nanoseconds;
  struct Timed {
    Clock::time_point at;
    std::uint8_t byte;
  };

  void Pump();
  void TakeReports(Clock::time_point now);
  void ReadTerminal(Clock::time_point now);
  void CommitToLine(Clock::time_point now, Clock::time_point& wake);
  void ReleasePackets(Clock::time_point now, Clock::time_point& wake);
  void WriteTerminal();
  Nanos Latency() const;

  const int master_;
  const std::string slavePath_;
  const AdapterModel model_;
  const Nanos byteTime_;
  const Clock::time_point epoch_ = Clock::now();
  std::string failure_;
  std::string directory_;
  std::string reportPath_;
  int reportFd_ = -1;
  int wakeFd_ = -1;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  // Remote to terminal: waiting in the remote system, on the wire (with the
  // time each byte is complete at the adapter), and released to the pty.
  std::deque<std::uint8_t> queue_;
  Clock::time_point queuedAt_{};
  std::deque<Timed> inAdapter_;
  Bytes released_;
  Clock::time_point lineFreeAt_{};
  std::uint64_t committed_ = 0;
  // Terminal to remote, with the time each byte has crossed the line.
  std::deque<Timed> arriving_;
  Clock::time_point replyLineFreeAt_{};
  Clock::time_point hungUntil_{};
  // The terminal's lines as reported.
  Clock::time_point rtsUpSince_{};
  bool edgeCredit_ = false;
  Clock::time_point edgeAt_{};
  std::uint32_t reportPid_ = 0;
  std::uint32_t nextSequence_ = 0;
  AdapterCounts counts_;

  std::thread pump_;
};

}  // namespace sim
