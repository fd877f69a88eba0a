/*
 * Turns script text into checked steps and plays them against a session. LoadScript reads a file
 * and hands it to ParseScript, which checks the lines one after another through ParseStep and the
 * Forms table and stops at the first bad one. PlayScript makes the handshake and then feeds the
 * steps to a Player, which calls the peer or session method for the command and remembers the last
 * reply for show. The parser fixes the count and range of the numbers, so Player indexes and
 * narrows them without a second check.
 */
#include "tools/zebsim/Script.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

namespace zebsim {

namespace {

using namespace std::chrono_literals;

// How many numbers each command takes, whether free text follows, and the
// highest value of its numbers.
struct Form {
  std::size_t numbers;
  bool text;
  // Applies to the second number and to the one number of wait; ParseStep holds other first
  // numbers to 255 whatever stands here.
  unsigned limit;
};

// A new command needs an entry here and a branch in Player::Run or Player::Ask; with the entry
// alone it parses but fails when played.
const std::map<std::string, Form, std::less<>>& Forms() {
  static const std::map<std::string, Form, std::less<>> forms = {
      {"text", {0, true, 0}},     {"line", {0, true, 0}},       {"bytes", {0, true, 0}},
      {"bell", {0, false, 0}},    {"vt", {0, false, 0}},        {"ff", {0, false, 0}},
      {"gs", {0, false, 0}},      {"so", {0, false, 0}},        {"cursor", {2, false, 255}},
      {"dim", {0, false, 0}},     {"bright", {0, false, 0}},    {"size", {0, false, 0}},
      {"poll", {0, false, 0}},    {"key", {0, false, 0}},       {"print", {1, false, 255}},
      {"printer-reopen", {0, false, 0}}, {"open", {1, true, 255}}, {"create", {1, true, 255}},
      {"close", {1, false, 255}}, {"erase", {1, false, 255}},   {"status", {0, false, 0}},
      {"read", {2, false, 65535}}, {"write", {2, true, 65535}}, {"select", {0, false, 0}},
      {"command", {1, true, 255}}, {"quit", {0, false, 0}},     {"wait", {1, false, 600000}},
      {"show", {0, false, 0}},
  };
  return forms;
}

// Only a leading lower-case 0x selects base 16, so 0x10 gives 16 and 010 gives 10, not octal 8.
std::optional<unsigned> Number(std::string_view word, unsigned limit) {
  if (word.empty()) return std::nullopt;
  std::string text(word);
  char* end = nullptr;
  unsigned long value = std::strtoul(text.c_str(), &end, text.rfind("0x", 0) == 0 ? 16 : 10);
  // strtoul takes a minus sign and wraps the value, so the sign is refused by hand; a number too
  // big for unsigned long comes back as ULONG_MAX and fails the limit.
  if (*end != '\0' || text[0] == '-' || value > limit) return std::nullopt;
  return static_cast<unsigned>(value);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Gives nothing for an unknown escape, a lone backslash at the end or an \x without two hex
// digits.
std::optional<std::string> Unescape(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    // Moves on to the letter after the backslash; a backslash that ends the text has none.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case 'r': bytes += '\r'; break;
      case 'n': bytes += '\n'; break;
      case 't': bytes += '\t'; break;
      case 'e': bytes += '\x1B'; break;
      case '\\': bytes += '\\'; break;
      case 'x': {
        // Both digits must lie inside the text: in a\x4 the x is at index 2 and the size is 4, so
        // 2 + 2 >= 4 refuses it.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return bytes;
}

// Empty text is valid and gives no bytes, which lets command stand with its code alone.
std::optional<std::string> HexBytes(std::string_view text) {
  std::istringstream words{std::string(text)};
  std::string bytes;
  for (std::string word; words >> word;) {
    // A word is exactly two digits: 1B 41 gives two bytes, while 1B41 and a single 5 are refused.
    if (word.size() != 2 || HexDigit(word[0]) < 0 || HexDigit(word[1]) < 0) return std::nullopt;
    bytes += static_cast<char>(HexDigit(word[0]) * 16 + HexDigit(word[1]));
  }
  return bytes;
}

// Splits off the next blank-separated word.
std::string_view TakeWord(std::string_view& rest) {
  std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  std::size_t end = rest.find_first_of(" \t");
  std::string_view word = rest.substr(0, end);
  // Drops just one blank after the word, so further blanks stay part of the text: after the word
  // text, two blanks and hi leave " hi".
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return word;
}

// Returns the error message, or an empty string when the step is good. On an error the step may be
// half filled; ParseScript throws it away.
std::string ParseStep(std::string_view rest, ScriptStep& step) {
  step.command = std::string(TakeWord(rest));
  auto form = Forms().find(step.command);
  if (form == Forms().end()) return "unbekannter Befehl '" + step.command + "'";
  for (std::size_t i = 0; i < form->second.numbers; ++i) {
    // The block number is the only one that may exceed a byte.
    unsigned limit = (i == 1 || step.command == "wait") ? form->second.limit : 255;
    auto number = Number(TakeWord(rest), limit);
    if (!number) return "Zahl fehlt oder zu groß bei '" + step.command + "'";
    step.numbers.push_back(*number);
  }
  if (!form->second.text) {
    // Trailing blanks are allowed here, anything else is one argument too many.
    if (rest.find_first_not_of(" \t") != std::string_view::npos) return "zu viele Angaben bei '" + step.command + "'";
    return {};
  }
  auto bytes = (step.command == "bytes" || step.command == "command") ? HexBytes(rest) : Unescape(rest);
  if (!bytes) return "fehlerhafte Bytes bei '" + step.command + "'";
  // The length counts after the escapes are resolved, so \x41 is one byte of the name.
  if ((step.command == "open" || step.command == "create") && bytes->size() > 255) return "Name länger als 255 Bytes";
  // The copy into a sim::Block in Player::Ask has no bounds check of its own and relies on this
  // limit.
  if (step.command == "write" && bytes->size() > sim::protocol::BlockSize) return "Block länger als 512 Bytes";
  step.bytes = *bytes;
  return {};
}

}  // namespace

Script ParseScript(const std::string& text) {
  Script script;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Counts skipped lines too, so the number in a message is the line's place in the file.
    ++number;
    // Files with CR LF line ends would otherwise carry the CR into the text of a step.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view view = line;
    std::size_t start = view.find_first_not_of(" \t");
    // Only a # at the start of a line makes a comment; further on it belongs to the step's text.
    if (start == std::string_view::npos || view[start] == '#') continue;
    ScriptStep step;
    step.line = number;
    if (std::string problem = ParseStep(view, step); !problem.empty()) {
      script.error = problem;
      script.errorLine = number;
      // All or nothing: a script with an error has no steps to play.
      script.steps.clear();
      return script;
    }
    script.steps.push_back(std::move(step));
  }
  return script;
}

Script LoadScript(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    Script script;
    // errorLine stays 0, which marks an error of the whole file.
    script.error = "Datei nicht vorhanden";
    return script;
  }
  std::ostringstream text;
  // An empty file sets failbit on the stream, but str() still works and gives a script without
  // steps or error.
  text << file.rdbuf();
  return ParseScript(text.str());
}

namespace {

std::string Hex(const sim::Bytes& bytes) {
  std::string text;
  // Room for a blank, two digits and the closing null.
  char byte[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(byte, sizeof byte, "%s%02X", text.empty() ? "" : " ", b);
    text += byte;
  }
  return text;
}

// One step's work. Replies land in `reply`; false when one did not come.
class Player {
 public:
  Player(Session& session, std::FILE* log) : session_(session), peer_(session.Peer()), log_(log) {}

  bool Play(const ScriptStep& step) {
    reply_.clear();
    bool done = Run(step);
    // A step without a reply leaves last_ alone, so show can follow a cursor step and still print
    // the reply before it.
    if (!reply_.empty()) last_ = reply_;
    if (log_ != nullptr) {
      std::fprintf(log_, "%d %s%s%s\n", step.line, step.command.c_str(), reply_.empty() ? "" : " -> ",
                   Hex(reply_).c_str());
      std::fflush(log_);
    }
    return done;
  }
  bool Ended() const { return ended_; }

 private:
  bool Reply(std::optional<std::uint8_t> byte) {
    if (byte) reply_.push_back(*byte);
    return byte.has_value();
  }
  bool Bytes(const std::string& bytes) { return peer_.Text(bytes); }
  static std::uint8_t Byte(unsigned value) { return static_cast<std::uint8_t>(value); }

  bool Run(const ScriptStep& step) {
    const std::string& c = step.command;
    const auto& n = step.numbers;
    if (c == "text" || c == "bytes") return Bytes(step.bytes);
    if (c == "line") return Bytes(step.bytes + "\r\n");
    if (c == "bell") return peer_.Bell();
    if (c == "vt") return peer_.ClearToEndOfScreen();
    if (c == "ff") return peer_.ClearScreen();
    if (c == "gs") return peer_.ClearToEndOfLine();
    // ended_ turns true only if the call succeeds; PlayScript then plays no further step.
    if (c == "so") return ended_ = peer_.End();
    if (c == "quit") return ended_ = peer_.Quit();
    if (c == "cursor") return peer_.SetCursor(Byte(n[0]), Byte(n[1]));
    if (c == "dim") return peer_.DimText();
    if (c == "bright") return peer_.BrightText();
    if (c == "print") return peer_.PrintByte(Byte(n[0]));
    if (c == "printer-reopen") return peer_.PrinterReopen();
    if (c == "open") return peer_.OpenFile(Byte(n[0]), step.bytes);
    if (c == "create") return peer_.CreateFile(Byte(n[0]), step.bytes);
    if (c == "close") return peer_.CloseFile(Byte(n[0]));
    if (c == "erase") return peer_.EraseFile(Byte(n[0]));
    if (c == "command") {
      return peer_.Command(Byte(n[0]), {reinterpret_cast<const std::uint8_t*>(step.bytes.data()), step.bytes.size()});
    }
    // Pause is false when zebterm ended meanwhile; the second test makes that a finished step, not
    // a missing reply.
    if (c == "wait") return session_.Pause(sim::Millis(n[0])) || !session_.Running();
    if (c == "show") return ShowLast();
    return Ask(step);
  }

  // The steps with a reply.
  bool Ask(const ScriptStep& step) {
    const std::string& c = step.command;
    const auto& n = step.numbers;
    if (c == "key") return Reply(session_.Key());
    if (c == "poll") return Reply(peer_.KeyPoll());
    if (c == "status") return Reply(peer_.GetStatus());
    if (c == "size") {
      auto size = peer_.ScreenSize();
      if (size) reply_ = {size->lastColumn, size->lastRow};
      return size.has_value();
    }
    if (c == "read") {
      auto block = peer_.ReadBlock(Byte(n[0]), static_cast<std::uint16_t>(n[1]));
      if (block) reply_.assign(block->begin(), block->end());
      return block.has_value();
    }
    if (c == "write") {
      // The block starts zeroed, so shorter text is padded with zeros.
      sim::Block data{};
      std::copy(step.bytes.begin(), step.bytes.end(), data.begin());
      return peer_.WriteBlock(Byte(n[0]), static_cast<std::uint16_t>(n[1]), data);
    }
    if (c == "select") {
      auto path = session_.ChooseFile();
      if (path) {
        // Puts the start byte and the length back in front of the path. The length fits a byte
        // because ChooseFile received it as one.
        reply_ = {sim::protocol::SelectFileStarted, static_cast<std::uint8_t>(path->size())};
        reply_.insert(reply_.end(), path->begin(), path->end());
      }
      return path.has_value();
    }
    return false;
  }

  // Play has already emptied reply_, so the text comes from last_; before the first reply it is
  // empty.
  bool ShowLast() { return peer_.Text(Hex(last_)); }

  Session& session_;
  sim::RemotePeer& peer_;
  std::FILE* log_;
  sim::Bytes reply_;
  sim::Bytes last_;
  bool ended_ = false;
};

}  // namespace

bool PlayScript(Session& session, const Script& script, std::string& problem, std::FILE* log) {
  // Connect fails only when zebterm has ended, which is no problem to report.
  if (!session.Connect()) return true;
  Player player(session, log);
  for (const ScriptStep& step : script.steps) {
    if (player.Ended() || !session.Running()) return true;
    if (!player.Play(step)) {
      // A step that failed because zebterm ended counts as the end of the session.
      if (!session.Running()) return true;
      problem = "Zeile " + std::to_string(step.line) + ": zebterm antwortet nicht auf '" + step.command + "'";
      return false;
    }
  }
  if (player.Ended() || !session.Running()) return true;
  // The key's value does not matter; the wait keeps the last picture up. If zebterm ends
  // meanwhile, the Running test below still gives true.
  session.Key();
  return session.Peer().Quit() || !session.Running();
}

}  // namespace zebsim
