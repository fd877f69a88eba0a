#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/CommandCode.h"
#include "common/ControlCodes.h"
#include "tools/sim/AdapterLine.h"
#include "tools/sim/Protocol.h"
#include "tools/sim/PtyLine.h"

namespace sim {

using Block = std::array<std::uint8_t, protocol::BlockSize>;

struct ScreenExtent {
  std::uint8_t lastColumn = 0;
  std::uint8_t lastRow = 0;
};

// The remote system: one call per thing it can say on the line, each sending
// exactly the bytes of that command and taking exactly the bytes of its reply.
// Calls with a reply return none when the reply does not come in time; calls
// without one return false when the terminal program stops taking bytes.
class RemotePeer {
 public:
  static constexpr Millis ReplyTimeout{3000};
  static constexpr Millis SendTimeout{5000};

  RemotePeer() = default;
  // On a modelled USB adapter in place of a bare pty.
  explicit RemotePeer(const AdapterModel& model) : line_(model) {}

  PtyLine& Line() { return line_; }
  bool Ok() const { return line_.Ok(); }
  const std::string& SlavePath() const { return line_.SlavePath(); }

  // Handshake. Waits for the terminal's first carriage return and answers it
  // with `answer`; carriage returns of attempts made before the answer
  // arrived are taken off the line, so the first reply byte of a later
  // command is never mistaken. True when a carriage return came in time.
  bool AnswerHandshake(Millis timeout, std::uint8_t answer = common::ascii::Cr);
  // Stays silent and counts what the terminal sends until the line has been
  // quiet for `quiet` (the terminal gave up), at most for `limit`.
  int CountHandshakeCarriageReturns(Millis quiet, Millis limit);

  // The byte stream: text is sent as it stands (CP437 bytes).
  bool Send(std::span<const std::uint8_t> bytes);
  bool Text(std::string_view bytes);
  bool LineEnd() { return Text("\r\n"); }
  bool Bell() { return Byte(common::ascii::Bel); }
  bool ClearToEndOfScreen() { return Byte(common::ascii::Vt); }
  bool ClearScreen() { return Byte(common::ascii::Ff); }
  bool End() { return Byte(common::ascii::So); }
  bool ClearToEndOfLine() { return Byte(common::ascii::Gs); }

  // Extended commands.
  std::optional<ScreenExtent> ScreenSize(Millis timeout = ReplyTimeout);
  bool SetCursor(std::uint8_t column, std::uint8_t row);  // counted from 0
  bool Quit() { return Command(common::CommandCode::Quit); }
  bool DimText() { return Command(common::CommandCode::DimText); }
  bool BrightText() { return Command(common::CommandCode::BrightText); }
  bool PrintByte(std::uint8_t byte) { return Command(common::CommandCode::PrintByte, {&byte, 1}); }
  bool PrinterReopen() { return Command(common::CommandCode::PrinterReopen); }
  std::optional<Block> ReadBlock(std::uint8_t slot, std::uint16_t block, Millis timeout = ReplyTimeout);
  bool WriteBlock(std::uint8_t slot, std::uint16_t block, const Block& data);
  // Names of up to 255 bytes; a longer one is not sent at all.
  bool OpenFile(std::uint8_t slot, std::string_view name) { return Named(common::CommandCode::OpenFile, slot, name); }
  bool CreateFile(std::uint8_t slot, std::string_view name) { return Named(common::CommandCode::CreateFile, slot, name); }
  bool CloseFile(std::uint8_t slot) { return Command(common::CommandCode::CloseFile, {&slot, 1}); }
  bool EraseFile(std::uint8_t slot) { return Command(common::CommandCode::EraseFile, {&slot, 1}); }
  std::optional<std::uint8_t> GetStatus(Millis timeout = ReplyTimeout);
  // The file dialog in two steps, since the user takes their time between
  // them: the byte 1 once the dialog has cleared the screen, then the path
  // (empty after ESC).
  bool BeginSelectFile(Millis timeout = ReplyTimeout);
  std::optional<std::string> FinishSelectFile(Millis timeout);
  std::optional<std::string> SelectFile(Millis timeout);
  // Any code, with its arguments, for codes that name no command.
  bool Command(std::uint8_t code, std::span<const std::uint8_t> arguments = {});
  bool Command(common::CommandCode code, std::span<const std::uint8_t> arguments = {}) {
    return Command(static_cast<std::uint8_t>(code), arguments);
  }

  // The keyboard: DC2 asks whether a key waits (1 or 0), DC3 for one key.
  std::optional<std::uint8_t> KeyPoll(Millis timeout = ReplyTimeout);
  std::optional<std::uint8_t> KeyRequest(Millis timeout);
  bool RequestKey() { return Byte(common::ascii::Dc3); }

  // A reply byte of a request sent before, or anything the terminal sends unasked.
  std::optional<std::uint8_t> ReceiveByte(Millis timeout) { return line_.ReceiveByte(timeout); }
  Bytes Unasked(Millis quiet) { return line_.ReceiveUntilQuiet(quiet, quiet); }

 private:
  bool Byte(std::uint8_t byte) { return Send({&byte, 1}); }
  bool Named(common::CommandCode code, std::uint8_t slot, std::string_view name);

  PtyLine line_;
};

}  // namespace sim
