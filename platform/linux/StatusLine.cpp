/*
 * Keeps a record of file commands, port and printer and turns it into two short German texts.
 * FileCommandDone stores the last command and gathers blocks into a transfer, while Tick polls the
 * port and printer through Take and compares them with the previous snapshot. Both paths set
 * changed_, which stays set until Tick is allowed to compose and show again. They also draw
 * numbers from one event counter, by which Compose puts the newer of file activity and printer
 * first. Tick must be called again by the time it returns, since only it notices that a transfer
 * has paused.
 */
#include "platform/linux/StatusLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/Cp437.h"

namespace platform::linux_host {
namespace {

using common::CommandCode;
using namespace std::chrono_literals;

constexpr std::string_view TitleSeparator = " \xc2\xb7 ";
constexpr std::string_view ToPc = "\xe2\x86\x90";      // as the trace says it: from the remote system
constexpr std::string_view ToRemote = "\xe2\x86\x92";  // to the remote system
// A rate over a shorter stretch says more about the clock than about the line.
constexpr StatusLine::Clock::duration RateAfter = 200ms;

// Formats with a point and swaps it for the German comma, so 3.44 becomes "3,4".
std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string result = text;
  std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

bool IsBlockCommand(CommandCode code) { return code == CommandCode::ReadBlock || code == CommandCode::WriteBlock; }

std::string_view Verb(CommandCode code) {
  switch (code) {
    case CommandCode::ReadBlock:
      return "Lesen";
    case CommandCode::WriteBlock:
      return "Schreiben";
    case CommandCode::OpenFile:
      return "\xc3\x96" "ffnen";
    case CommandCode::CreateFile:
      return "Anlegen";
    case CommandCode::CloseFile:
      return "Schlie\xc3\x9f" "en";
    case CommandCode::EraseFile:
      return "L\xc3\xb6schen";
    default:
      return "Status";
  }
}

// Rounds to whole seconds before choosing the form, so 59.6 s becomes 60 and reads "1:00 min", not
// "60 s".
std::string DurationText(StatusLine::Clock::duration length) {
  const auto seconds = std::chrono::round<std::chrono::seconds>(length).count();
  if (seconds < 60) return std::to_string(seconds) + " s";
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld min", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

// An empty part adds no separator, so callers can pass sections that have nothing to say.
void Join(std::string& into, std::string_view separator, const std::string& part) {
  if (part.empty()) return;
  if (!into.empty()) into += separator;
  into += part;
}

}  // namespace

// Adding 512 rounds to the nearest KiB: 1535 bytes give 1 KiB, 1536 give 2 KiB. From 10 MiB on,
// one decimal of MiB is shown.
std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  if (bytes < std::uint64_t{10} * 1024 * 1024) return std::to_string((bytes + 512) / 1024) + " KiB";
  return OneDecimal(static_cast<double>(bytes) / (1024.0 * 1024.0)) + " MiB";
}

std::string RateText(double bytesPerSecond) {
  const double kib = bytesPerSecond / 1024.0;
  if (kib >= 10240) return OneDecimal(kib / 1024.0) + " MiB/s";
  if (kib >= 100) return std::to_string(static_cast<long long>(std::lround(kib))) + " KiB/s";
  return OneDecimal(kib) + " KiB/s";
}

StatusLine::StatusLine(Sources sources, std::function<Clock::time_point()> clock)
    : sources_(std::move(sources)), clock_(std::move(clock)) {}

void StatusLine::FileCommandDone(const FileEvent& event) {
  last_ = event;
  changed_ = true;
  // Only the order of these numbers matters: a printer change counted later gets a higher one and
  // moves the printer ahead.
  fileEvent_ = ++events_;
  if (!IsBlockCommand(event.code)) {
    // A file closed, erased or bound anew ends what moved through its slot.
    if (transfer_.active && event.slot == transfer_.slot) transfer_.active = false;
    return;
  }
  const bool toRemote = event.code == CommandCode::ReadBlock;
  const Clock::time_point now = clock_();
  // A change of slot or direction, or a gap of TransferPause or more, starts a new transfer. An
  // empty block within a running one adds no bytes but still extends its time.
  const bool same = transfer_.active && transfer_.slot == event.slot && transfer_.toRemote == toRemote &&
                    now - transfer_.last < TransferPause;
  if (!same) {
    if (event.moved == 0) return;  // a read at the end of a file starts nothing
    // The total starts at 0 because this block is added below. Its size is also kept in
    // firstBytes, since it moved before the clock reading that starts the measured time. The name
    // is copied now, as the slot may be closed before the total is shown.
    transfer_ = {true, true, event.slot, toRemote, NameOf(event.slot), 0, event.moved, now, now};
  }
  transfer_.bytes += event.moved;
  transfer_.last = now;
}

// A missing port function or printer leaves the defaults, which compare equal from one call to the
// next and so cause no redraw.
StatusLine::Snapshot StatusLine::Take() const {
  Snapshot snapshot;
  if (sources_.port) {
    const Port port = sources_.port();
    snapshot.com = port.com;
    snapshot.baud = port.baud;
    // Compared before it is copied: the device of a port stays the same.
    snapshot.device = port.device == seen_.device ? seen_.device : std::string(port.device);
  }
  if (const PrinterActivity* printer = sources_.printer) {
    snapshot.printing = printer->printing;
    snapshot.jobBytes = printer->jobBytes;
    snapshot.jobsEnded = printer->jobsEnded;
    // Texts are compared before they are copied: they change only with a job.
    snapshot.lastJob = printer->lastJob == seen_.lastJob ? seen_.lastJob : printer->lastJob;
    snapshot.problem = printer->problem == seen_.problem ? seen_.problem : printer->problem;
  }
  return snapshot;
}

std::optional<StatusLine::Clock::time_point> StatusLine::Tick(const std::function<void(const Texts&)>& show) {
  const Clock::time_point now = clock_();
  if (Snapshot snapshot = Take(); !(snapshot == seen_)) {
    // Only printer fields count as a printer event. A new baud rate redraws the texts but leaves
    // their order alone.
    const bool printer = snapshot.printing != seen_.printing || snapshot.jobBytes != seen_.jobBytes ||
                         snapshot.jobsEnded != seen_.jobsEnded || snapshot.lastJob != seen_.lastJob ||
                         snapshot.problem != seen_.problem;
    if (printer) printerEvent_ = ++events_;
    seen_ = std::move(snapshot);
    changed_ = true;
  }
  if (transfer_.active && now - transfer_.last >= TransferPause) {
    transfer_.active = false;
    changed_ = true;
  }
  std::optional<Clock::time_point> next;
  if (changed_) {
    // The first showing does not wait. Later ones do, and changed_ stays set meanwhile, so several
    // changes within ShowEvery end in one showing.
    if (!shown_ || now - *shown_ >= ShowEvery) {
      changed_ = false;
      shown_ = now;
      // Different state can still read the same, for example a few more bytes within one KiB; show
      // is then not called.
      if (Texts texts = Compose(now); texts != lastTexts_) {
        lastTexts_ = std::move(texts);
        show(lastTexts_);
      }
    } else {
      next = *shown_ + ShowEvery;
    }
  }
  // The earlier deadline wins: with a showing at 0 ms and a block at 100 ms, the answer is 250 ms,
  // not the pause's end at 2100 ms.
  if (transfer_.active) {
    const Clock::time_point pauseEnds = transfer_.last + TransferPause;
    next = next ? std::min(*next, pauseEnds) : pauseEnds;
  }
  return next;
}

StatusLine::Texts StatusLine::Compose(Clock::time_point now) const {
  const std::string transfer = transfer_.any ? TransferText(now) : "";
  const std::string command = last_ ? CommandText() : "";
  std::string activity = transfer;
  // A block of the transfer shown is told by the transfer itself.
  if (!(transfer_.any && last_ && IsBlockCommand(last_->code) && last_->slot == transfer_.slot)) {
    Join(activity, Separator, command);
  }
  const std::string printer = PrinterText();
  // With no event on either side both numbers are 0, and file activity goes first.
  const bool printerFirst = printerEvent_ > fileEvent_;
  Texts texts;
  Join(texts.row, Separator, PortText(false));
  Join(texts.row, Separator, printerFirst ? printer : activity);
  Join(texts.row, Separator, printerFirst ? activity : printer);
  Join(texts.row, Separator, SlotsText());
  // The title has room for one file section: the transfer, even when finished, or the last command
  // if there has been none.
  const std::string& briefActivity = transfer_.any ? transfer : command;
  Join(texts.title, TitleSeparator, PortText(true));
  Join(texts.title, TitleSeparator, printerFirst ? printer : briefActivity);
  Join(texts.title, TitleSeparator, printerFirst ? briefActivity : printer);
  return texts;
}

std::string StatusLine::PortText(bool brief) const {
  if (seen_.com == 0) return {};
  std::string text = "COM" + std::to_string(seen_.com);
  if (brief) return text;
  if (!seen_.device.empty()) text += " " + seen_.device;
  if (seen_.baud > 0) text += " " + std::to_string(seen_.baud);
  return text;
}

std::string StatusLine::TransferText(Clock::time_point now) const {
  std::string text = transfer_.name + " " + std::string(transfer_.toRemote ? ToRemote : ToPc) + " " +
                     SizeText(transfer_.bytes);
  // While active, time runs on to now, so the rate sinks when blocks stop coming; once ended, the
  // pause is not counted.
  const Clock::time_point until = transfer_.active ? std::max(now, transfer_.last) : transfer_.last;
  const Clock::duration took = transfer_.last - transfer_.first;
  if (!transfer_.active) text += " in " + DurationText(took);
  // A single block has a span of zero and gets no rate, which also keeps the divisor above zero.
  // Five blocks of 1024 bytes, one second apart, give 4096 bytes in 4 s, "1,0 KiB/s", if now is
  // the last block's time.
  if (took >= RateAfter) {
    const double seconds = std::chrono::duration<double>(until - transfer_.first).count();
    text += ", " + RateText(static_cast<double>(transfer_.bytes - transfer_.firstBytes) / seconds);
  }
  return text;
}

std::string StatusLine::CommandText() const {
  const FileEvent& event = *last_;
  std::string text = std::string(Verb(event.code)) + " #" + std::to_string(event.slot);
  if (IsBlockCommand(event.code)) text += " Block " + std::to_string(event.block);
  if (event.code == CommandCode::OpenFile || event.code == CommandCode::CreateFile) {
    if (std::string name = NameOf(event.slot); !name.empty()) text += " " + name;
  }
  // Status 100 means end of file only for ReadBlock; after another command it is shown as an error
  // number.
  if (event.status == 100 && event.code == CommandCode::ReadBlock) {
    text += ": Dateiende";
  } else if (event.status != 0) {
    text += ": Fehler " + std::to_string(event.status);
  }
  return text;
}

std::string StatusLine::PrinterText() const {
  const PrinterActivity* printer = sources_.printer;
  if (printer == nullptr) return {};
  // Order decides: a problem hides a running job, and a running job hides the last finished one.
  if (!printer->problem.empty()) return printer->problem;
  if (printer->printing) return "Drucker: " + SizeText(printer->jobBytes);
  if (printer->jobsEnded > 0 && !printer->lastJob.empty()) return "Gedruckt: " + printer->lastJob;
  return {};
}

std::string StatusLine::SlotsText() const {
  std::string list;
  for (std::uint8_t slot = 0; slot < sources_.slots; ++slot) {
    if (std::string name = NameOf(slot); !name.empty()) Join(list, ", ", std::to_string(slot) + " " + name);
  }
  return list.empty() ? list : "Dateien: " + list;
}

// Without drive and directories: the name is what tells files apart at a glance.
std::string StatusLine::NameOf(std::uint8_t slot) const {
  if (!sources_.slotName) return {};
  std::optional<std::string_view> name = sources_.slotName(slot);
  if (!name) return {};
  // An open slot with an empty name shows as the console, whereas a slot that is not open gives an
  // empty text and is left out of the list.
  if (name->empty()) return "Konsole";
  // Cuts after the last backslash or colon: "C:\TEXT\BRIEF.TXT" and "A:BRIEF.TXT" both give
  // "BRIEF.TXT".
  const std::size_t cut = name->find_last_of("\\:");
  return common::Cp437ToUtf8(cut == std::string_view::npos ? *name : name->substr(cut + 1));
}

}  // namespace platform::linux_host
