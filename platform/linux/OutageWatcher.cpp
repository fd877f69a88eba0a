#include "platform/linux/OutageWatcher.h"

#include <string>

namespace platform::linux_host {

void OutageWatcher::Watch() {
  if (!device_.Lost()) return;
  auto now = std::chrono::steady_clock::now();
  if (!outage_) {
    outage_ = true;
    nextReopen_ = now + std::chrono::milliseconds(ReopenEveryMs);
    std::string text = "zebterm: Verbindung zu " + device_.Path() + " unterbrochen";
    if (!device_.LostCause().empty()) text += " (" + device_.LostCause() + ")";
    Notify(text + " \xe2\x80\x93 warte auf das Ger\xc3\xa4t");
    return;
  }
  if (now < nextReopen_) return;
  nextReopen_ = now + std::chrono::milliseconds(ReopenEveryMs);
  if (!device_.Reopen()) return;
  outage_ = false;
  Notify("");
}

void OutageWatcher::Notify(std::string_view text) {
  if (notice_) notice_(text);
}

}  // namespace platform::linux_host
