#pragma once

#include <cstdint>

namespace platform {

// The PC's view of a serial port: I/O port reads and writes, the processor's
// interrupt mask and the BIOS keyboard shift-state byte. The line driver is
// written against this and nothing else.
class UartPorts {
 public:
  virtual ~UartPorts() = default;
  virtual std::uint8_t In(std::uint16_t port) = 0;
  virtual void Out(std::uint16_t port, std::uint8_t value) = 0;
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;
  // The BIOS shift-state byte: bit 0 right Shift, bit 1 left Shift, bit 2 Ctrl.
  virtual std::uint8_t ShiftState() = 0;
};

}  // namespace platform
