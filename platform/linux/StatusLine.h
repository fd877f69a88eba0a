#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileWatcher.h"
#include "platform/linux/LinuxUart.h"
#include "platform/linux/PrinterActivity.h"

namespace platform::linux_host {

// What the session is doing, for the row below the picture and the window
// title: the port, the transfer of a file or else the last file command, the
// printer, the files open in slots, most important first, in sections that
// Separator divides, so a narrow row can leave out whole sections from the
// end. Texts are German UTF-8. Recording a file
// command costs a clock read; the texts are put together only when they are
// shown, at most every ShowEvery, so the status never slows the line.
class StatusLine : public FileWatcher {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration ShowEvery = std::chrono::milliseconds(250);
  // Blocks of one slot and one direction with shorter gaps are one transfer;
  // after this pause it is shown with its total.
  static constexpr Clock::duration TransferPause = std::chrono::seconds(2);
  // Between the sections of the row: a box line, as the remote system's own screens draw them.
  static constexpr std::string_view Separator = " \xe2\x94\x82 ";

  using Port = LinuxUart::PortView;
  struct Sources {
    std::function<Port()> port;
    // The name of what a slot holds open, in CP437 as the remote system sent it; none when the slot is not open.
    std::function<std::optional<std::string_view>(std::uint8_t slot)> slotName;
    const PrinterActivity* printer = nullptr;
    std::uint8_t slots = 0;  // slot numbers below this are listed
  };
  struct Texts {
    std::string row;
    std::string title;
    bool operator==(const Texts&) const = default;
  };

  explicit StatusLine(Sources sources, std::function<Clock::time_point()> clock = Clock::now);

  void FileCommandDone(const FileEvent& event) override;

  // Hands show the texts when they may have changed and the last showing is
  // ShowEvery old; returns when to ask again though nothing happens meanwhile
  // (a change waiting for its turn, the pause that ends a transfer), or none.
  std::optional<Clock::time_point> Tick(const std::function<void(const Texts&)>& show);

  Texts Compose(Clock::time_point now) const;

 private:
  struct Transfer {
    bool active = false;  // false: none yet, or shown with its total
    bool any = false;
    std::uint8_t slot = 0;
    bool toRemote = false;  // ReadBlock: the file goes to the remote system
    std::string name;       // UTF-8, without drive and directories
    std::uint64_t bytes = 0;
    std::uint64_t firstBytes = 0;
    Clock::time_point first{};
    Clock::time_point last{};
  };
  struct Snapshot {
    int com = 0;
    std::string device;
    int baud = 0;
    bool printing = false;
    std::uint64_t jobBytes = 0;
    std::uint64_t jobsEnded = 0;
    std::string lastJob;
    std::string problem;
    bool operator==(const Snapshot&) const = default;
  };

  Snapshot Take() const;
  std::string PortText(bool brief) const;
  std::string TransferText(Clock::time_point now) const;
  std::string CommandText() const;
  std::string PrinterText() const;
  std::string SlotsText() const;
  std::string NameOf(std::uint8_t slot) const;

  Sources sources_;
  std::function<Clock::time_point()> clock_;
  bool changed_ = true;
  // Which came last, a file command or a change of the printer: it goes first.
  std::uint64_t events_ = 0;
  std::uint64_t fileEvent_ = 0;
  std::uint64_t printerEvent_ = 0;
  std::optional<Clock::time_point> shown_;
  Snapshot seen_;
  std::optional<FileEvent> last_;
  Transfer transfer_;
  Texts lastTexts_;
};

// Sizes and rates as the status shows them: "512 B", "12 KiB", "3,4 MiB", "0,6 KiB/s".
std::string SizeText(std::uint64_t bytes);
std::string RateText(double bytesPerSecond);

}  // namespace platform::linux_host
