/*
 * Builds the serial port report as one string: first the four configured COM paths, then the
 * devices found by scanning the directories under the given roots. Both parts get their lines from
 * DeviceLine, which resolves links and judges access for the given identity. An unreadable
 * directory or a missing link target shortens or marks the report instead of ending it.
 */
#include "platform/linux/PortListing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/linux/PrintableText.h"

namespace platform::linux_host {
namespace {

namespace fs = std::filesystem;

bool IsLink(const std::string& path) {
  // lstat looks at the link itself; stat would follow it, and S_ISLNK could never hold.
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Where a link leads in the end; none when it leads nowhere.
std::optional<std::string> LinkTarget(const std::string& path) {
  // Given a null buffer, realpath allocates the result, so it is copied and then freed here.
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string target = real;
  std::free(real);
  return target;
}

std::string Ownership(const NodeOwnership& node) {
  return "Besitzer " + PrintableText(node.owner) + ", Gruppe " + PrintableText(node.group) + ", Rechte " +
         ModeText(node.mode);
}

// "path -> target: state", the state as far as who is concerned.
std::string DeviceLine(const std::string& path, const Identity& who) {
  std::string line = PrintableText(path);
  if (IsLink(path)) {
    const std::optional<std::string> target = LinkTarget(path);
    line += " -> " + (target ? PrintableText(*target) : std::string("(Ziel fehlt)"));
  }
  const std::optional<NodeOwnership> node = NodeOwnership::Of(path);
  if (!node) return line + ": fehlt";
  if (MayReadWrite(*node, who)) return line + ": Zugriff erlaubt";
  return line + ": kein Zugriff (" + Ownership(*node) + ")";
}

// ttyS10 after ttyS9.
bool NaturalLess(const std::string& a, const std::string& b) {
  // Splits off the trailing digits and keeps their count: ttyS10 gives (ttyS, 2) and ttyS9 gives
  // (ttyS, 1), so the shorter number sorts first. With equal counts, plain string order is numeric
  // order.
  auto split = [](const std::string& name) {
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    return std::make_pair(name.substr(0, digits), name.size() - digits);
  };
  auto [stemA, lengthA] = split(a);
  auto [stemB, lengthB] = split(b);
  if (stemA != stemB) return stemA < stemB;
  if (lengthA != lengthB) return lengthA < lengthB;
  return a < b;
}

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a directory that cannot be opened yields an empty range rather than an
  // exception, so a host without serial/by-id just adds no links.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

bool NumberedAfter(const std::string& name, std::string_view stem) {
  // The name must be longer than the stem, since all_of is true for an empty rest and would let a
  // bare "ttyS" through.
  return name.size() > stem.size() && name.compare(0, stem.size(), stem) == 0 &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(stem.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The kernel makes a node for every possible ttyS; only those whose port type is known have a UART.
bool HasUart(const DeviceRoots& roots, const std::string& name) {
  std::ifstream type(roots.sys + "/class/tty/" + name + "/type");
  int value = 0;
  // A type file that is missing or holds no number counts as no UART, just like a 0.
  return type >> value && value != 0;
}

}  // namespace

std::string PortListing(const std::array<ComSetting, 4>& com, const DeviceRoots& roots, const Identity& who) {
  std::string text = "COM1 bis COM4:\n";
  for (std::size_t i = 0; i < com.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    std::string line = DeviceLine(com[i].path, who);
    // DeviceLine begins with this same printable path, so its length is where the origin note
    // goes, ahead of any link target: "/dev/ttyS0 (Voreinstellung): fehlt".
    const std::size_t pathEnd = PrintableText(com[i].path).size();
    line.insert(pathEnd, com[i].fromEnvironment ? " (ZEBTERM_COM" + n + ")" : " (Voreinstellung)");
    text.append("  COM").append(n).append("  ").append(line).append("\n");
    const std::optional<NodeOwnership> node = NodeOwnership::Of(com[i].path);
    if (node && !MayReadWrite(*node, who)) {
      // The advice gets the name at the end of the link, such as ttyUSB0 for a by-id path; a path
      // that does not resolve supplies its own last part.
      const std::string kernelName = fs::path(LinkTarget(com[i].path).value_or(com[i].path)).filename().string();
      text += "        " + AccessAdvice(PrintableText(com[i].path), kernelName, *node, who) + "\n";
    }
  }
  text += "Gefundene serielle Ger\xc3\xa4te:\n";
  std::vector<std::string> found;
  const std::string byId = roots.dev + "/serial/by-id";
  for (const std::string& name : Names(byId)) found.push_back((fs::path(byId) / name).string());
  const std::vector<std::string> nodes = Names(roots.dev);
  for (std::string_view stem : {"ttyUSB", "ttyACM", "ttyS"}) {
    for (const std::string& name : nodes) {
      if (NumberedAfter(name, stem) && (stem != "ttyS" || HasUart(roots, name))) found.push_back((fs::path(roots.dev) / name).string());
    }
  }
  for (const std::string& path : found) text += "  " + DeviceLine(path, who) + "\n";
  if (found.empty()) text += "  keine\n";
  return text;
}

}  // namespace platform::linux_host
