#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::linux_host {

// Where the host's LPT1 goes, as ZEBTERM_LPT1 names it: a path (a printer
// device or a file), "|command" (a command that takes each print job on its
// standard input), or, when nothing is set, the system's print spooler.
struct PrinterSetting {
  enum class Kind { Spooler, Path, Command };
  Kind kind = Kind::Spooler;
  std::string path;               // Path
  std::vector<std::string> argv;  // Command; empty when the command is blank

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
