#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_host {

// Where the host's LPT1 goes, as ZEBTERM_LPT1 names it:
// - nothing, or "lp:QUEUE": the system's print spooler (its default
//   destination, or that queue), each job as UTF-8 text (PrintoutText);
// - "|command": a command that takes each job's bytes on its standard input;
// - "pdf:DIR": each job as a PDF file of its own in DIR;
// - anything else: a path, a printer device or a file, that gets the bytes.
struct PrinterSetting {
  enum class Kind { Spooler, Path, Command, Pdf };
  Kind kind = Kind::Spooler;
  std::string path;               // Path; Pdf: the directory
  std::string queue;              // Spooler: the queue; empty for the default destination
  std::vector<std::string> argv;  // Command; empty when the command is blank
  // German UTF-8, for the user before the title screen: why the setting
  // cannot be used (a queue that is missing or could be taken for an
  // option); empty when it can.
  std::string problem;

  static PrinterSetting From(const std::optional<std::string>& value);
};

// Splits a command into its words without a shell: blanks separate words;
// 'single quotes' keep everything up to the next single quote; "double
// quotes" keep everything except that \" and \\ stand for " and \; outside
// quotes a backslash keeps the next character. Nothing else is special: no
// variables, wildcards, redirections, pipes or command separators. A quote
// left open runs to the end.
std::vector<std::string> SplitCommandLine(std::string_view text);

// The program a command name stands for: a name with a slash as it stands,
// otherwise the first executable file of that name in the colon-separated
// search path (an empty entry is the current directory).
std::optional<std::string> FindProgram(const std::string& name, std::string_view searchPath);

}  // namespace platform::linux_host
