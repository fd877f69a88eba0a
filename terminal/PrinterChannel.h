#pragma once

#include <cstdint>

#include "platform/DosServices.h"

namespace serial {
class SerialLink;
}

namespace terminal {

class ExtendedCommands;

// The remote system's way to the PC's printer, the DOS device LPT1. Every
// byte is handed to DOS before its command completes, and every failure is
// dropped on the spot: printing never changes what the screen shows or what
// any other command reports.
class PrinterChannel {
 public:
  PrinterChannel(platform::DosServices& dos, serial::SerialLink& link);

  // Called once at start-up; the first handle is switched to raw mode so
  // that every byte value reaches the printer as sent.
  void OpenPrinter();
  void PrintByte();
  // The new handle keeps DOS's default mode, as a fresh open of LPT1 would.
  void PrinterReopen();

  // Plugs PrintByte and PrinterReopen into the command table.
  void ServeOn(ExtendedCommands& commands);

  bool IsOpen() const { return open_; }

 private:
  void Open();

  platform::DosServices& dos_;
  serial::SerialLink& link_;
  bool open_ = false;
  platform::DosHandle handle_ = 0;
};

}  // namespace terminal
