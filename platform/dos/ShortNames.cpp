/*
 * Gives the entries of a directory distinct 8.3 names and finds entries by the names DOS sends
 * back. The constructor converts the names, sorts their indices into byHost_, lets AssignOwnNames
 * settle the names that fit as they are and then has AssignAliases fill in the rest, going by the
 * ownShortName flags the first step set. entries_ keeps the order it was given, while byHost_
 * keeps that order from influencing who gets which name.
 */
#include "platform/dos/ShortNames.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "common/Cp437.h"
#include "platform/dos/DosNames.h"

namespace platform::dos {
namespace {

bool CanBeOwnShortName(std::string_view upper) {
  return IsShortName(upper) && DeviceNamed(upper) == DosDevice::None;
}

// Keeps what an 8.3 name may hold, upper-cased: spaces and dots go, other
// characters DOS refuses become '_'.
std::string AliasField(std::string_view text, std::size_t width) {
  std::string out;
  for (char c : text) {
    if (out.size() == width) break;
    auto byte = static_cast<std::uint8_t>(c);
    // Skipped characters do not use up the width, so "a b.c" gives ABC.
    if (byte == ' ' || byte == '.') continue;
    out.push_back(IsShortNameCharacter(byte) ? static_cast<char>(DosUpper(byte)) : '_');
  }
  return out;
}

class AliasMaker {
 public:
  explicit AliasMaker(std::set<std::string>& taken) : taken_(taken) {}

  // Leading dots go first, so .bashrc has a base and no extension; the last remaining dot then
  // splits the name. For longname.text the base is LONGNA, the extension TEX and the first alias
  // LONGNA~1.TEX.
  std::string Make(std::string_view host) {
    std::string name = common::Utf8ToCp437(host, '_');
    std::size_t first = name.find_first_not_of('.');
    name.erase(0, first == std::string::npos ? name.size() : first);
    std::size_t dot = name.rfind('.');
    std::string base = AliasField(std::string_view(name).substr(0, dot), 6);
    std::string ext = dot == std::string::npos ? std::string() : AliasField(std::string_view(name).substr(dot + 1), 3);
    if (base.empty()) base = "_";
    std::string key = base + '.' + ext;
    // A new key starts at 0 in next_, hence the max. The remembered number only saves retries; the
    // insert into taken_ decides, since a real name may look like an alias.
    for (unsigned number = std::max(next_[key], 1u);; ++number) {
      std::string tail = '~' + std::to_string(number);
      // The base shrinks as the number grows: at 10 the tail takes three characters, five of
      // LONGNA remain, and the name is LONGN~10.
      std::string alias = base.substr(0, 8 - tail.size()) + tail + (ext.empty() ? "" : '.' + ext);
      if (taken_.insert(alias).second) {
        next_[key] = number + 1;
        return alias;
      }
    }
  }

 private:
  std::set<std::string>& taken_;
  std::map<std::string, unsigned> next_;
};

// Whether a whole name, sent back as a DOS name, still names this entry: no
// separators or wildcards, no trailing dot that parsing would drop, no device.
bool SurvivesParsing(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.find_first_of("\\/:*?\"<>|") != std::string_view::npos) return false;
  return DeviceNamed(name) == DosDevice::None;
}

}  // namespace

DirectoryNames::DirectoryNames(std::vector<std::string> hostNames) {
  entries_.reserve(hostNames.size());
  for (std::string& host : hostNames) {
    NamedEntry entry;
    // The conversion has to read host before the next line moves it away.
    entry.dosName = common::Utf8ToCp437(host).value_or("");
    entry.host = std::move(host);
    entries_.push_back(std::move(entry));
  }
  byHost_.resize(entries_.size());
  std::iota(byHost_.begin(), byHost_.end(), std::size_t{0});
  std::sort(byHost_.begin(), byHost_.end(),
            [this](std::size_t a, std::size_t b) { return entries_[a].host < entries_[b].host; });
  AssignOwnNames(byHost_);
  AssignAliases(byHost_);
}

// Names that are already upper-case 8.3 come first, so that a lower-case
// twin (a.txt beside A.TXT) is the one that gets the alias.
void DirectoryNames::AssignOwnNames(const std::vector<std::size_t>& order) {
  std::set<std::string> taken;
  for (bool mustBeUpper : {true, false}) {
    for (std::size_t i : order) {
      NamedEntry& entry = entries_[i];
      if (entry.ownShortName || entry.dosName.empty()) continue;
      std::string upper = DosUpper(entry.dosName);
      if (mustBeUpper && upper != entry.dosName) continue;
      // An entry refused here, for its form or because a twin came first, stays unflagged and is
      // left to AssignAliases.
      if (!CanBeOwnShortName(upper) || !taken.insert(upper).second) continue;
      entry.shortName = upper;
      entry.ownShortName = true;
    }
  }
}

void DirectoryNames::AssignAliases(const std::vector<std::size_t>& order) {
  std::set<std::string> taken;
  // All own names must be in the set before the first alias is made, or a file really called
  // LONGNA~1.TXT could share its name with an alias.
  for (const NamedEntry& entry : entries_) {
    if (entry.ownShortName) taken.insert(entry.shortName);
  }
  AliasMaker maker(taken);
  for (std::size_t i : order) {
    if (!entries_[i].ownShortName) entries_[i].shortName = maker.Make(entries_[i].host);
  }
}

const NamedEntry* DirectoryNames::Find(std::string_view dosPart) const {
  // The exact name goes first so that "a.txt" reaches a.txt even where A.TXT owns that short name.
  // The result points into entries_ and lasts no longer than this object.
  for (std::size_t i : byHost_) {
    if (!entries_[i].dosName.empty() && entries_[i].dosName == dosPart) return &entries_[i];
  }
  std::string upper = DosUpper(dosPart);
  for (const NamedEntry& entry : entries_) {
    if (entry.shortName == upper) return &entry;
  }
  // Going through byHost_ makes the choice between names that differ only in case independent of
  // the directory order.
  for (std::size_t i : byHost_) {
    if (!entries_[i].dosName.empty() && DosUpper(entries_[i].dosName) == upper) return &entries_[i];
  }
  return nullptr;
}

const NamedEntry* DirectoryNames::FindHost(std::string_view host) const {
  for (const NamedEntry& entry : entries_) {
    if (entry.host == host) return &entry;
  }
  return nullptr;
}

std::string DirectoryNames::CanonicalName(const NamedEntry& entry) {
  if (entry.ownShortName || !SurvivesParsing(entry.dosName)) return entry.shortName;
  return entry.dosName;
}

}  // namespace platform::dos
