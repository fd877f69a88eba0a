/*
 * Turns line traffic into text lines with a time, a direction and the byte in hex, gathered in
 * line_ and handed to the sink by Flush. A sent byte or a change of the modem lines is written at
 * once. The byte after a DC1 is a command code: its line stays open until BeginCommand adds the
 * name, and the bytes received from then until EndCommand are labelled with argument names.
 */
#include "serial/ProtocolTrace.h"

#include <charconv>

#include "common/ControlCodes.h"

namespace serial {
namespace {

constexpr char Hex[] = "0123456789ABCDEF";

}  // namespace

void ProtocolTrace::Append(std::string_view text) {
  for (char c : text) {
    // What does not fit is dropped, so a long name shortens the line and cannot overrun the
    // buffer.
    if (length_ < line_.size()) line_[length_++] = c;
  }
}

void ProtocolTrace::StartLine(std::string_view direction) {
  // Writes out a command code whose name never came.
  Flush();
  std::uint64_t micros = sink_.MicrosecondsSinceStart();
  // A 64-bit number has at most 20 digits, so to_chars has room enough.
  std::array<char, 24> number{};
  auto end = std::to_chars(number.data(), number.data() + number.size(), micros / 1000).ptr;
  Append({number.data(), static_cast<std::size_t>(end - number.data())});
  // Milliseconds with three decimals: 1234567 microseconds become "1234.567".
  const char fraction[] = {'.', static_cast<char>('0' + micros / 100 % 10), static_cast<char>('0' + micros / 10 % 10),
                           static_cast<char>('0' + micros % 10), ' '};
  Append({fraction, sizeof fraction});
  Append(direction);
}

void ProtocolTrace::Start(std::string_view direction, std::uint8_t byte) {
  StartLine(direction);
  const char hex[] = {' ', Hex[byte >> 4], Hex[byte & 0xF]};
  Append({hex, sizeof hex});
}

void ProtocolTrace::AppendCharacter(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) {
    const char quoted[] = {' ', '\'', static_cast<char>(byte), '\''};
    Append({quoted, sizeof quoted});
  }
}

std::string_view ProtocolTrace::NextArgumentName() {
  while (!arguments_.empty() && arguments_.front() == ' ') arguments_.remove_prefix(1);
  std::size_t end = arguments_.find(' ');
  std::string_view name = arguments_.substr(0, end);
  // A starred name is not taken off the list, so it labels the later bytes too: "row col*" gives
  // row, col, col.
  if (!name.empty() && name.back() == '*') return name.substr(0, name.size() - 1);
  arguments_.remove_prefix(end == std::string_view::npos ? arguments_.size() : end);
  return name;
}

void ProtocolTrace::Received(std::uint8_t byte) {
  // Read before it is set anew below, as it speaks of the byte before this one.
  bool isCommandCode = codeNext_;
  Start("<-", byte);
  // Inside a command a control code is plain data and gets its argument's name. When the names
  // have run out, the label is empty and a printable byte is shown as a character.
  std::string_view label = inCommand_ ? NextArgumentName() : common::ascii::LineCodeName(byte);
  if (isCommandCode) {
    // named by BeginCommand
  } else if (!label.empty()) {
    Append(" ");
    Append(label);
  } else {
    AppendCharacter(byte);
  }
  // A DC1 among a command's arguments announces no new command.
  codeNext_ = !inCommand_ && byte == common::ascii::Dc1;
  // The code after DC1 waits for its command's name.
  if (!isCommandCode) Flush();
}

void ProtocolTrace::Sent(std::uint8_t byte) {
  Start("->", byte);
  AppendCharacter(byte);
  Flush();
}

// A command's code may still wait for its name; a line change cannot come
// between a code and its command, so it is written at once.
void ProtocolTrace::ModemLines(std::uint8_t lines) {
  StartLine("==");
  Append(" DTR ");
  Append((lines & 0x01) != 0 ? "an" : "aus");
  Append(", RTS ");
  Append((lines & 0x02) != 0 ? "an" : "aus");
  Flush();
}

void ProtocolTrace::BeginCommand(std::string_view name, std::string_view arguments) {
  Append(" ");
  Append(name);
  Flush();
  inCommand_ = true;
  // Just a view is kept, so the caller's text must last until EndCommand.
  arguments_ = arguments;
}

void ProtocolTrace::EndCommand() {
  Flush();
  inCommand_ = false;
  arguments_ = {};
}

void ProtocolTrace::Flush() {
  // Lets StartLine and EndCommand flush without asking whether a line is open.
  if (length_ == 0) return;
  sink_.WriteLine({line_.data(), length_});
  length_ = 0;
}

}  // namespace serial
