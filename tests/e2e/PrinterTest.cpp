/*
 * Drives the printer commands from the remote side and checks on the host what reaches a file or a
 * command. Each test fills printerSetting, if it needs other than the fixture's file, before
 * Connect, then sends bytes through Print and asks for the status. That status reply is the
 * barrier: without it the host side could be read before the bytes had been handled. The
 * parameterised suite repeats one script against settings that cannot print and watches that the
 * screen and file status stay as they were.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "tests/e2e/HostFiles.h"
#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Every byte value, then those a printer path is most likely to mangle:
// NUL, CR, the DOS end-of-file mark and 0xFF.
std::string PrintedBytes() {
  std::string bytes;
  // The counter is an int because a char could never reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  // The length 4 is needed: taken as a C string, the literal would end at its leading NUL and add
  // nothing. The result is 256 + 4 = 260 bytes.
  return bytes + std::string("\x00\x0D\x1A\xFF", 4);
}

class Printer : public ZebtermSession {
 protected:
  ::testing::AssertionResult Print(const std::string& bytes) {
    for (char byte : bytes) {
      // Stops at the first byte that is not taken, so a stuck line fails once and not for every
      // byte left.
      if (!peer.PrintByte(static_cast<std::uint8_t>(byte))) return ::testing::AssertionFailure() << "line stuck";
    }
    return ::testing::AssertionSuccess();
  }
  // A reply comes only once every command before it has been carried out.
  std::optional<std::uint8_t> Settled() { return peer.GetStatus(Patience); }

  std::string Host(const std::string& relative) const { return scratch.Path() + "/" + relative; }
};

TEST_F(Printer, BytesReachAFileUnchangedInOrderAndAfterWhatWasThere) {
  ASSERT_TRUE(WriteHostFile(Host("printer.out"), "vorher\r\n"));
  ASSERT_NO_FATAL_FAILURE(Connect());
  const std::string bytes = PrintedBytes();
  // Bytes 0 to 99 go before the reopen and the other 160 after it, so a file truncated on
  // reopening would lose both these and the "vorher" line.
  ASSERT_TRUE(Print(bytes.substr(0, 100)));
  ASSERT_TRUE(peer.PrinterReopen());
  ASSERT_TRUE(Print(bytes.substr(100)));
  ASSERT_EQ(Settled(), 0) << "printing leaves the status alone";
  EXPECT_EQ(HostFileBytes(Host("printer.out")), "vorher\r\n" + bytes) << "a reopen appends, it never empties";
  ASSERT_TRUE(peer.Text("gedruckt"));
  EXPECT_TRUE(ShowsRows({{1, "gedruckt"}})) << "nothing printed shows on the screen";
}

TEST_F(Printer, CommandGetsOneJobPerOpeningOnItsStandardInput) {
  // Each job into the next numbered file, which appears once the job is complete.
  const std::string script = Host("drucke.sh");
  // cat writes under the name teilN and mv renames it, so auftragN never exists half written. N is
  // the lowest number without an auftrag file when the script starts; jobs must therefore run one
  // after another, or two would take the same number.
  ASSERT_TRUE(WriteHostFile(script,
                            "#!/bin/sh\n"
                            "dir=$(dirname \"$0\")\n"
                            "n=1\n"
                            "while [ -e \"$dir/auftrag$n\" ]; do n=$((n + 1)); done\n"
                            "cat > \"$dir/teil$n\" && mv \"$dir/teil$n\" \"$dir/auftrag$n\"\n"));
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  // The leading | selects a command instead of a file, and the single quotes keep a path with
  // spaces one word.
  printerSetting = "|'" + script + "'";
  ASSERT_NO_FATAL_FAILURE(Connect());

  const std::string first = "eins\r\n" + PrintedBytes();
  ASSERT_TRUE(Print(first));
  ASSERT_TRUE(peer.PrinterReopen());
  ASSERT_EQ(Settled(), 0);
  EXPECT_TRUE(Eventually([&] { return fs::exists(Host("auftrag1")); }, Patience)) << "the reopen ended the first job";
  EXPECT_EQ(HostFileBytes(Host("auftrag1")), first);
  // The shell creates teil2 as soon as the script reaches cat, even with no input, so its absence
  // tells that no second command is waiting.
  EXPECT_FALSE(fs::exists(Host("teil2"))) << "the next job starts at its first byte";

  ASSERT_TRUE(Print("zwei"));
  ASSERT_TRUE(peer.PrinterReopen());
  ASSERT_TRUE(peer.PrinterReopen());  // an opening that prints nothing makes no job
  ASSERT_TRUE(Print("drei"));
  ASSERT_TRUE(peer.Quit());
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_TRUE(Eventually([&] { return fs::exists(Host("auftrag3")); }, Patience)) << "the end of zebterm ends the last job";
  EXPECT_EQ(HostFileBytes(Host("auftrag2")), "zwei");
  EXPECT_EQ(HostFileBytes(Host("auftrag3")), "drei");
  // Had the empty opening made a job, auftrag3 would be empty and "drei" would stand in auftrag4.
  EXPECT_FALSE(fs::exists(Host("auftrag4")));
}

struct Failure {
  const char* name;
  std::string setting;  // relative to the scratch directory unless it starts with | (pdf:DIR: DIR is)
};

// GoogleTest finds this by argument lookup, so it must stay in Failure's namespace; without it a
// failing case is shown as raw bytes.
void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class FailingPrinter : public Printer, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailingPrinter, ChangesNeitherTheScreenNorTheStatusOfTheFileCommands) {
  const std::string setting = GetParam().setting;
  if (setting[0] == '|') {
    printerSetting = setting;
  } else if (setting.rfind("pdf:", 0) == 0) {
    // "pdf:fehlt" becomes "pdf:", the scratch path and "/fehlt"; the prefix has to stay in front
    // of the path.
    printerSetting = "pdf:" + Host(setting.substr(4));
  } else {
    printerSetting = Host(setting);
  }
  ASSERT_TRUE(WriteHostFile(Host("DA.TXT"), "da"));
  ASSERT_NO_FATAL_FAILURE(Connect());

  // The status takes the values 2, 0 and 103 in turn, with printing between each file command and
  // its reading. A printer that wrote a fixed code of its own would be caught by at least two of
  // them.
  ASSERT_TRUE(peer.OpenFile(0, "FEHLT.TXT"));
  ASSERT_TRUE(Print("verloren"));
  ASSERT_TRUE(peer.PrinterReopen());
  ASSERT_TRUE(Print("auch verloren"));
  EXPECT_EQ(Settled(), 2) << "the last file command's code, not the printer's";
  ASSERT_TRUE(peer.Text("weiter"));
  EXPECT_TRUE(ShowsRows({{1, "weiter"}}));

  ASSERT_TRUE(peer.OpenFile(1, "DA.TXT"));
  ASSERT_TRUE(Print("x"));
  EXPECT_EQ(Settled(), 0);
  ASSERT_TRUE(peer.CloseFile(9));
  ASSERT_TRUE(Print("y"));
  EXPECT_EQ(Settled(), 103);
  EXPECT_FALSE(fs::exists(Host("fehlt"))) << "no directory is made for the printer";
  // A command such as false ends without reading, and writing to its closed pipe raises SIGPIPE,
  // which by default kills the writer.
  EXPECT_FALSE(tmux.Ended());
}

// The names become part of the test names, so they may hold only letters and digits and must
// differ from one another.
INSTANTIATE_TEST_SUITE_P(Settings, FailingPrinter,
                         ::testing::Values(Failure{"MissingDirectory", "fehlt/drucker.out"},
                                           Failure{"CommandThatEndsAtOnce", "|false"},
                                           Failure{"CommandThatIsNotThere", "|fehlt-ein-druckprogramm"},
                                           Failure{"MissingPdfDirectory", "pdf:fehlt"}),
                         [](const ::testing::TestParamInfo<Failure>& failure) { return std::string(failure.param.name); });

}  // namespace
}  // namespace e2e
