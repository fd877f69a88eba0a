/*
 * Turns the printer setting's text into a PrinterSetting and finds the program a command names.
 * From chooses the kind by prefix and leaves a command's words to SplitCommandLine, which has
 * TakeWord handle the quoting. Nothing here throws for a bad setting: the reason goes into
 * problem, which the caller must look at before using the rest.
 */
#include "platform/linux/PrinterSetting.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform::linux_host {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  // The regular-file test is needed because a directory passes X_OK too, where it means permission
  // to search.
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Appends one word's text from text[at] on; returns where the word ends.
std::size_t TakeWord(std::string_view text, std::size_t at, std::string& word) {
  // The quote character that is open, or 0 outside quotes. Quotes do not end a word: a"b c"d
  // becomes the single word ab cd.
  char quote = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (quote == '\'') {
      if (c == '\'') {
        quote = 0;
      } else {
        word.push_back(c);
      }
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) {
        word.push_back(text[++at]);
      } else {
        word.push_back(c);
      }
    } else if (IsBlank(c)) {
      break;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '\\' && at + 1 < text.size()) {
      // A backslash at the very end has nothing to keep and falls through to the last branch,
      // which takes it literally.
      word.push_back(text[++at]);
    } else {
      word.push_back(c);
    }
  }
  return at;
}

}  // namespace

PrinterSetting PrinterSetting::From(const std::optional<std::string>& value) {
  PrinterSetting setting;
  // An empty value counts as unset: the spooler with its default destination.
  if (!value || value->empty()) return setting;
  const std::string_view text = *value;
  if (text[0] == '|') {
    setting.kind = Kind::Command;
    setting.argv = SplitCommandLine(text.substr(1));
  } else if (text.rfind("lp:", 0) == 0) {
    // The kind stays Spooler, its default.
    setting.queue = text.substr(3);
    // The queue goes to lp as the word after -d; one that starts with a dash
    // would be read as an option instead.
    if (setting.queue.empty() || setting.queue[0] == '-') {
      setting.problem = "zebterm: ZEBTERM_LPT1=" + *value +
                        " ist nicht erlaubt.\nNach lp: steht der Name einer Warteschlange, der nicht mit - beginnt"
                        " (lpstat -p zeigt sie).";
    }
  } else if (text.rfind("pdf:", 0) == 0) {
    setting.kind = Kind::Pdf;
    setting.path = text.substr(4);
    if (setting.path.empty()) {
      setting.problem = "zebterm: ZEBTERM_LPT1=pdf: nennt kein Verzeichnis.\nBeispiel: ZEBTERM_LPT1=pdf:$HOME/Druck";
    }
  } else {
    setting.kind = Kind::Path;
    setting.path = *value;
  }
  return setting;
}

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    if (IsBlank(text[at])) {
      ++at;
      continue;
    }
    std::string word;
    // text[at] is not blank here, so TakeWord moves on by at least one character and the loop
    // ends. A pair of quotes with nothing inside still gives a word, an empty argument.
    at = TakeWord(text, at, word);
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<std::string> FindProgram(const std::string& name, std::string_view searchPath) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  std::size_t start = 0;
  for (;;) {
    // find gives npos, the largest value, when no colon is left; min turns that into the end of
    // the path. For "/bin::/x" the entries are 0 to 4, 5 to 5 (empty, so ".") and 6 to 8, where
    // the search stops.
    const std::size_t end = std::min(searchPath.find(':', start), searchPath.size());
    std::string directory(searchPath.substr(start, end - start));
    std::string candidate = (directory.empty() ? std::string(".") : directory) + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    if (end >= searchPath.size()) return std::nullopt;
    start = end + 1;
  }
}

}  // namespace platform::linux_host
