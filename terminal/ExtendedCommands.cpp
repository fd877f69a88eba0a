/*
 * Reads a command code from the link, finds its entry in a table indexed by that code and runs the
 * handler between two trace calls. The constructor enters the screen commands, and other classes
 * add theirs through Serve. Handlers fetch their own arguments, so each must take exactly its
 * command's bytes or the rest would be read as something else.
 */
#include "terminal/ExtendedCommands.h"

#include "serial/SerialLink.h"
#include "terminal/Console.h"

namespace terminal {

ExtendedCommands::ExtendedCommands(serial::SerialLink& link, Console& console) : link_(link), console_(console) {
  using common::CommandCode;
  Serve(CommandCode::ScreenSize, "ScreenSize", "", [this] { ScreenSize(); });
  Serve(CommandCode::SetCursor, "SetCursor", "col row", [this] { SetCursor(); });
  Serve(CommandCode::DimText, "DimText", "", [this] { console_.SetDim(); });
  Serve(CommandCode::BrightText, "BrightText", "", [this] { console_.SetBright(); });
}

void ExtendedCommands::Serve(common::CommandCode code, std::string_view name, std::string_view arguments,
                             Handler handler) {
  // Serving a code again replaces its earlier entry.
  table_[static_cast<std::size_t>(code)] = Entry{name, arguments, std::move(handler)};
}

const ExtendedCommands::Entry* ExtendedCommands::Find(std::uint8_t code) const {
  if (code >= common::CommandCodeCount || !table_[code].handler) return nullptr;
  return &table_[code];
}

void ExtendedCommands::DispatchExtendedCommand() {
  std::uint8_t code = link_.ReceiveByte();
  if (link_.Stopped()) return;
  const Entry* entry = Find(code);
  serial::LineTrace* trace = link_.Trace();
  if (entry == nullptr) {
    if (trace != nullptr) {
      trace->BeginCommand("(none)", "");
      trace->EndCommand();
    }
    return;
  }
  if (trace != nullptr) trace->BeginCommand(entry->name, entry->arguments);
  entry->handler();
  if (trace != nullptr) trace->EndCommand();
}

void ExtendedCommands::ScreenSize() {
  // The highest column and row counted from 0, matching what SetCursor takes.
  link_.SendByte(79);
  link_.SendByte(24);
}

void ExtendedCommands::SetCursor() {
  std::uint8_t column = link_.ReceiveByte();
  std::uint8_t row = link_.ReceiveByte();
  if (link_.Stopped()) return;
  // The line counts from 0 and the console from 1: 0, 0 becomes 1, 1. A 255 wraps to 0, which
  // MoveCursor ignores.
  console_.MoveCursor(static_cast<std::uint8_t>(column + 1), static_cast<std::uint8_t>(row + 1));
}

}  // namespace terminal
