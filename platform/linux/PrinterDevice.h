#pragma once

#include <cstdint>
#include <span>

namespace platform::linux_host {

// Where the host sends what DOS would send to LPT1/PRN. Each open is one
// print job; results are DOS codes (0, 5, 150 + n).
class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  virtual std::uint8_t OpenJob(int& job) = 0;
  virtual std::uint8_t WriteJob(int job, std::span<const std::uint8_t> bytes) = 0;
  virtual std::uint8_t CloseJob(int job) = 0;
};

}  // namespace platform::linux_host
