/*
 * Checks the status row and the window title that StatusLine composes from the port, the open
 * files, file commands and the printer. Session stands in for the surroundings: a test changes its
 * fields, reports commands through FileCommandDone and moves the clock by hand. Tick then shows
 * the texts if they are due and returns when to look again, or nothing if no time matters. The
 * German texts and decimal commas are part of what is expected.
 */
#include "platform/linux/StatusLine.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::linux_host {
namespace {

using namespace std::chrono_literals;
using common::CommandCode;
using Clock = StatusLine::Clock;

// A session as the status sees it: a port, slots that hold names, a printer
// and a clock that moves only when told.
struct Session {
  // No value is a closed slot, while an empty string is a slot bound to the console.
  std::array<std::optional<std::string>, 21> slots;
  PrinterActivity printer;
  StatusLine::Port port{1, "/dev/ttyUSB0", 57600};
  Clock::time_point now = Clock::time_point(1h);
  std::vector<StatusLine::Texts> shown;
  // The callbacks hold this and the address of printer, so a Session must not be copied or moved.
  // status comes last, after the members it reads have been initialised.
  StatusLine status{{[this] { return port; },
                     [this](std::uint8_t slot) -> std::optional<std::string_view> {
                       if (slot >= slots.size() || !slots[slot]) return std::nullopt;
                       // The view points into the slot's string and holds only until that slot is
                       // changed.
                       return *slots[slot];
                     },
                     &printer, 21},
                    [this] { return now; }};

  void Command(CommandCode code, std::uint8_t slot, std::uint8_t result = 0, std::uint16_t block = 0,
               std::uint16_t moved = 0) {
    // The result is the last field here, though it is the third parameter of Command.
    status.FileCommandDone({code, slot, block, moved, result});
  }
  // Blocks 0..count-1 of one slot, one every gap.
  void Blocks(CommandCode code, std::uint8_t slot, int count, Clock::duration gap, std::uint16_t moved = 512) {
    for (int block = 0; block < count; ++block) {
      // There is no gap before the first block, so count blocks span count - 1 gaps.
      if (block > 0) now += gap;
      Command(code, slot, 0, static_cast<std::uint16_t>(block), moved);
    }
  }
  std::optional<Clock::time_point> Tick() {
    return status.Tick([this](const StatusLine::Texts& texts) { shown.push_back(texts); });
  }
  StatusLine::Texts Texts() {
    Tick();
    return status.Compose(now);
  }
};

struct Case {
  const char* what;
  std::function<void(Session&)> play;
  std::string row;
  std::string title;
};

TEST(StatusLine, SaysWhatTheSessionIsDoing) {
  const std::vector<Case> cases = {
      {"only the port", [](Session&) {}, "COM1 /dev/ttyUSB0 57600", "COM1"},
      {"a port whose speed is not set yet",
       [](Session& s) { s.port.baud = 0; },
       "COM1 /dev/ttyUSB0", "COM1"},
      {"a file written, blocks still coming",
       [](Session& s) {
         s.slots[1] = "C:\\DATEN\\BRIEF.TXT";
         s.Command(CommandCode::CreateFile, 1);
         // 24 blocks of 512 bytes make 12 KiB. The rate leaves out the first block, whose duration
         // is unknown: 23 * 512 bytes in 23 * 40 ms is 12800 bytes/s, or 12,5 KiB/s.
         s.Blocks(CommandCode::WriteBlock, 1, 24, 40ms);
       },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 BRIEF.TXT \xe2\x86\x90 12 KiB, 12,5 KiB/s \xe2\x94\x82 Dateien: 1 BRIEF.TXT",
       "COM1 \xc2\xb7 BRIEF.TXT \xe2\x86\x90 12 KiB, 12,5 KiB/s"},
      {"a file read to its end, then the pause",
       [](Session& s) {
         s.slots[3] = "ADRESSEN.DAT";
         s.Blocks(CommandCode::ReadBlock, 3, 40, 50ms);
         // Result 100 is the end of the file, not an error, and its 100 bytes still count: 20580
         // in all. Without the first block that is 20068 bytes in 1.95 s, shown as 10,1 KiB/s and
         // 2 s.
         s.Command(CommandCode::ReadBlock, 3, 100, 40, 100);
         s.now += 2s;
       },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 ADRESSEN.DAT \xe2\x86\x92 20 KiB in 2 s, 10,1 KiB/s \xe2\x94\x82 Dateien: 3 "
       "ADRESSEN.DAT",
       "COM1 \xc2\xb7 ADRESSEN.DAT \xe2\x86\x92 20 KiB in 2 s, 10,1 KiB/s"},
      {"closing the slot ends its transfer at once",
       [](Session& s) {
         s.slots[1] = "BRIEF.TXT";
         s.Blocks(CommandCode::WriteBlock, 1, 3, 100ms);
         // The name is already gone when the close is reported, yet the transfer must still show
         // it. 1536 bytes round to 2 KiB and 200 ms to 0 s; the rate is 1024 bytes in 0.2 s.
         s.slots[1].reset();
         s.Command(CommandCode::CloseFile, 1);
       },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 BRIEF.TXT \xe2\x86\x90 2 KiB in 0 s, 5,0 KiB/s \xe2\x94\x82 "
       "Schlie\xc3\x9f" "en #1",
       "COM1 \xc2\xb7 BRIEF.TXT \xe2\x86\x90 2 KiB in 0 s, 5,0 KiB/s"},
      {"a read at the end of a file, with no transfer before it",
       [](Session& s) {
         s.slots[2] = "LEER.TXT";
         s.Command(CommandCode::ReadBlock, 2, 100, 0, 0);
       },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 Lesen #2 Block 0: Dateiende \xe2\x94\x82 Dateien: 2 LEER.TXT",
       "COM1 \xc2\xb7 Lesen #2 Block 0: Dateiende"},
      {"a failed open, and a slot bound to the console",
       [](Session& s) {
         s.slots[0] = "";
         s.Command(CommandCode::OpenFile, 2, 2);
       },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 \xc3\x96" "ffnen #2: Fehler 2 \xe2\x94\x82 Dateien: 0 Konsole",
       "COM1 \xc2\xb7 \xc3\x96" "ffnen #2: Fehler 2"},
      {"a name with an umlaut, as the remote system sends it",
       [](Session& s) {
         // The literal is split because C is a hex digit and would be read as part of \x9A. That
         // byte is Ü in CP437 and must come out as UTF-8, with the directory removed.
         s.slots[4] = "C:\\BR\x9A" "CKE.TXT";
         s.Command(CommandCode::OpenFile, 4);
       },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 \xc3\x96" "ffnen #4 BR\xc3\x9c" "CKE.TXT \xe2\x94\x82 Dateien: 4 BR\xc3\x9c"
       "CKE.TXT",
       "COM1 \xc2\xb7 \xc3\x96" "ffnen #4 BR\xc3\x9c" "CKE.TXT"},
      {"a print job running",
       [](Session& s) {
         s.printer.printing = true;
         s.printer.jobBytes = 3000;
       },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 Drucker: 3 KiB", "COM1 \xc2\xb7 Drucker: 3 KiB"},
      {"a print job ended",
       [](Session& s) {
         s.printer.jobsEnded = 1;
         s.printer.lastJob = "Auftrag buero-12";
       },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 Gedruckt: Auftrag buero-12", "COM1 \xc2\xb7 Gedruckt: Auftrag buero-12"},
      {"what happened last goes first: a file command, then a print job ended",
       [](Session& s) {
         s.Command(CommandCode::CloseFile, 1, 103);
         // This Tick lets the status see the command before the job ends; the second that follows
         // makes the job the later event.
         s.Tick();
         s.now += 1s;
         s.printer.jobsEnded = 1;
         s.printer.lastJob = "PDF /tmp/druck.pdf";
       },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 Gedruckt: PDF /tmp/druck.pdf \xe2\x94\x82 Schlie\xc3\x9f" "en #1: Fehler 103",
       "COM1 \xc2\xb7 Gedruckt: PDF /tmp/druck.pdf \xc2\xb7 Schlie\xc3\x9f" "en #1: Fehler 103"},
      {"a printer that cannot work as set up",
       [](Session& s) { s.printer.problem = "Drucker: Verzeichnis /x fehlt"; },
       "COM1 /dev/ttyUSB0 57600 \xe2\x94\x82 Drucker: Verzeichnis /x fehlt", "COM1 \xc2\xb7 Drucker: Verzeichnis /x fehlt"},
  };
  for (const Case& c : cases) {
    Session session;
    c.play(session);
    const StatusLine::Texts texts = session.Texts();
    EXPECT_EQ(texts.row, c.row) << c.what;
    EXPECT_EQ(texts.title, c.title) << c.what;
  }
}

TEST(StatusLine, SizesAndRates) {
  EXPECT_EQ(SizeText(0), "0 B");
  EXPECT_EQ(SizeText(1023), "1023 B");
  // Exactly 2000 * 1024: KiB are kept well past 1024 of them, and 25,5 MiB below is already in the
  // larger unit.
  EXPECT_EQ(SizeText(2048000), "2000 KiB");
  EXPECT_EQ(SizeText(25u * 1024 * 1024 + 512 * 1024), "25,5 MiB");
  EXPECT_EQ(RateText(600), "0,6 KiB/s");
  EXPECT_EQ(RateText(5760), "5,6 KiB/s");
  EXPECT_EQ(RateText(3.5 * 1024 * 1024), "3584 KiB/s");
  EXPECT_EQ(RateText(20.0 * 1024 * 1024), "20,0 MiB/s");
}

// However fast the blocks come, the terminal is written a few times a second.
TEST(StatusLine, ShowsAtMostEveryQuarterSecondAndOnlyWhatChanged) {
  Session session;
  session.slots[1] = "BRIEF.TXT";
  session.Tick();
  ASSERT_EQ(session.shown.size(), 1u);
  EXPECT_FALSE(session.Tick()) << "nothing to wake for";
  EXPECT_EQ(session.shown.size(), 1u) << "the same texts are not written again";

  for (int block = 0; block < 100; ++block) {
    // Blocks come at 10 to 1000 ms after the first showing, so new texts are due at 250, 500, 750
    // and 1000 ms.
    session.now += 10ms;
    session.Command(CommandCode::WriteBlock, 1, 0, static_cast<std::uint16_t>(block), 512);
    std::optional<Clock::time_point> again = session.Tick();
    ASSERT_TRUE(again) << "a transfer always has a time to look again";
  }
  // 1 s of blocks: the first showing plus one every 250 ms.
  EXPECT_EQ(session.shown.size(), 5u);

  // The pause that ends the transfer is a time to wake for, though nothing comes.
  std::optional<Clock::time_point> again = session.Tick();
  ASSERT_TRUE(again);
  // Jumps to the time asked for, as an event loop would sleep until then. Each answer has to lie
  // after now, or the loop below would not end.
  session.now = *again;
  while (session.now < Clock::time_point(1h) + 1s + StatusLine::TransferPause) {
    again = session.Tick();
    ASSERT_TRUE(again);
    session.now = *again;
  }
  session.Tick();
  // From the first block to the last are 990 ms, rounded to 1 s; the pause is not counted.
  EXPECT_NE(session.shown.back().row.find("in 1 s"), std::string::npos) << session.shown.back().row;
  EXPECT_FALSE(session.Tick()) << "after the total nothing changes by itself";
}

TEST(StatusLine, APrinterOrAPortChangeIsShownWithoutAFileCommand) {
  Session session;
  session.Tick();
  // A full second is longer than the quarter second limit, so each change below is shown by the
  // next Tick.
  session.now += 1s;
  session.printer.printing = true;
  session.printer.jobBytes = 10;
  session.Tick();
  ASSERT_EQ(session.shown.size(), 2u);
  EXPECT_EQ(session.shown.back().title, "COM1 \xc2\xb7 Drucker: 10 B");
  session.now += 1s;
  session.port.baud = 9600;
  session.Tick();
  ASSERT_EQ(session.shown.size(), 3u);
  EXPECT_EQ(session.shown.back().row, "COM1 /dev/ttyUSB0 9600 \xe2\x94\x82 Drucker: 10 B");
  // The spooler names the job only after the job has ended.
  session.now += 1s;
  session.printer.printing = false;
  session.printer.jobsEnded = 1;
  session.printer.lastJob = "an lp";
  session.Tick();
  session.now += 1s;
  // Only the name changes while jobsEnded stays 1, and that alone must cause the fifth showing.
  session.printer.lastJob = "Auftrag buero-12";
  session.Tick();
  ASSERT_EQ(session.shown.size(), 5u);
  EXPECT_EQ(session.shown.back().title, "COM1 \xc2\xb7 Gedruckt: Auftrag buero-12");
}

}  // namespace
}  // namespace platform::linux_host
