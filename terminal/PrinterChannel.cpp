#include "terminal/PrinterChannel.h"

#include <array>

#include "serial/SerialLink.h"
#include "terminal/ExtendedCommands.h"

namespace terminal {
namespace {
constexpr std::string_view PrinterDevice = "LPT1";
}  // namespace

PrinterChannel::PrinterChannel(platform::DosServices& dos, serial::SerialLink& link) : dos_(dos), link_(link) {}

void PrinterChannel::Open() {
  platform::DosResult<platform::DosHandle> created = dos_.Create(PrinterDevice);
  open_ = created.error == platform::DosOk;
  if (open_) handle_ = created.value;
}

void PrinterChannel::OpenPrinter() {
  Open();
  if (!open_) return;
  // DOS leaves the word as it was when the read fails; ours reads as 0. Either
  // way the write goes ahead, and neither outcome matters: a device that
  // refuses raw mode still prints.
  const std::uint16_t info = dos_.GetDeviceInfo(handle_).value;
  dos_.SetDeviceInfo(handle_, static_cast<std::uint16_t>((info | platform::DeviceInfoRaw) & 0x00FF));
}

void PrinterChannel::PrintByte() {
  const std::array<std::uint8_t, 1> byte = {link_.ReceiveByte()};
  if (open_ && !link_.Stopped()) dos_.Write(handle_, byte);
}

void PrinterChannel::PrinterReopen() {
  if (open_) {
    dos_.Close(handle_);
    open_ = false;
  }
  Open();
}

void PrinterChannel::ServeOn(ExtendedCommands& commands) {
  commands.Serve(common::CommandCode::PrintByte, "PrintByte", "byte", [this] { PrintByte(); });
  commands.Serve(common::CommandCode::PrinterReopen, "PrinterReopen", "", [this] { PrinterReopen(); });
}

}  // namespace terminal
