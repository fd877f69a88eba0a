#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/TraceSink.h"

namespace platform::linux_host {

// The byte trace as a file that is appended to, one write per line, so that
// nothing written is lost when the program is ended by a signal.
class TraceFile : public TraceSink {
 public:
  explicit TraceFile(const std::string& path);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Why the file could not be opened, for the user.
  const std::string& Error() const { return error_; }

  std::uint64_t MicrosecondsSinceStart() override;
  void WriteLine(std::string_view line) override;

 private:
  int fd_ = -1;
  std::string error_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace platform::linux_host
