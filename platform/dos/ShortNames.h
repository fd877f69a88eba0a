#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// One host entry as DOS sees it.
struct NamedEntry {
  std::string host;       // the entry's name on the host (UTF-8)
  std::string shortName;  // the 8.3 name DOS shows, upper case, CP437
  std::string dosName;    // the whole name in CP437; empty when it has no CP437 form
  bool ownShortName = false;  // shortName is the upper-cased name itself, not an alias
};

// The DOS names of one directory's entries. A host name that is a DOS name
// already keeps it (brücke.txt is BRÜCKE.TXT); any other gets an alias of
// the usual form (LONGNA~1.TXT). Aliases are handed out in the byte order of
// the host names, after every name that is its own 8.3 name, so they depend
// only on the directory's content and never collide with a real name. A
// host name whose base is a DOS device name gets an alias too, so that it
// stays a file to DOS.
class DirectoryNames {
 public:
  // hostNames in directory order, without "." and "..".
  explicit DirectoryNames(std::vector<std::string> hostNames);

  const std::vector<NamedEntry>& Entries() const { return entries_; }

  // The entry a DOS name part stands for, or null: its exact CP437 name,
  // else its 8.3 name or alias in any case, else its whole name in any case.
  const NamedEntry* Find(std::string_view dosPart) const;
  const NamedEntry* FindHost(std::string_view host) const;

  // The part that keeps naming this entry when other entries come and go:
  // its own 8.3 name, else its whole name, else (no CP437 form) its alias.
  static std::string CanonicalName(const NamedEntry& entry);

 private:
  void AssignOwnNames(const std::vector<std::size_t>& order);
  void AssignAliases(const std::vector<std::size_t>& order);

  std::vector<NamedEntry> entries_;
  std::vector<std::size_t> byHost_;  // indices in byte order of the host names
};

}  // namespace platform::dos
