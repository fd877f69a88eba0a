#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;
using Millis = std::chrono::milliseconds;

class AdapterLine;
struct AdapterModel;

// A pseudo terminal whose master end is the remote system's end of the line;
// the terminal program opens the slave as its serial device. Both ends are raw
// from the start, so nothing is echoed or translated even before the terminal
// program sets its own line format. Every wait is bounded.
class PtyLine {
 public:
  PtyLine();
  // The slave behaves as a USB serial adapter (see AdapterLine) for a
  // terminal program started with Adapter()->Environment().
  explicit PtyLine(const AdapterModel& model);
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  bool Ok() const { return master_ >= 0; }
  // Why the pty could not be opened; empty when it could.
  const std::string& Failure() const { return failure_; }
  const std::string& SlavePath() const { return slavePath_; }
  int MasterFd() const { return master_; }
  // The adapter model, when the line was made with one.
  AdapterLine* Adapter() const { return adapter_.get(); }

  // The line holds the slave open itself, so a terminal program that closes
  // and reopens it finds the line as it left it and reads on the master never
  // see a hang-up. Released, the kernel hangs up once the last user closes.
  void ReleaseSlave();

  // False when the terminal program took nothing for a whole timeout.
  bool Send(std::span<const std::uint8_t> bytes, Millis timeout);
  std::optional<std::uint8_t> ReceiveByte(Millis timeout);
  // Up to count bytes, all within the timeout.
  Bytes Receive(std::size_t count, Millis timeout);
  // Everything until the line has been quiet for `quiet`, at most for `limit`.
  Bytes ReceiveUntilQuiet(Millis quiet, Millis limit);
  // Bytes that have arrived and were not taken yet, without waiting.
  Bytes TakeWaiting();

  // Bytes moved so far in each direction, for the figures of long runs.
  std::uint64_t BytesSent() const { return bytesSent_; }
  std::uint64_t BytesReceived() const { return bytesReceived_; }

 private:
  bool Fill(Millis timeout);

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::string failure_;
  Bytes received_;
  std::size_t next_ = 0;
  std::uint64_t bytesSent_ = 0;
  std::uint64_t bytesReceived_ = 0;
  std::unique_ptr<AdapterLine> adapter_;
};

}  // namespace sim
