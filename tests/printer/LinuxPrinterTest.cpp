/*
 * Runs LinuxPrinter against real files, device nodes, piped commands, scripts that act as lp and
 * lpr, and PDF output, and checks the DOS codes it returns and the bytes that arrive. The fixture
 * gives each test its own directory, writes shell scripts into it and sends jobs through OpenJob,
 * WriteJob and CloseJob. Scripts report back through files there, which a test reads after closing
 * the job or polls for. The last tests block a separate process on a full pipe and check that a
 * signal or an abort request still ends it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/DosServices.h"
#include "common/Stop.h"
#include "platform/linux/HostSignals.h"
#include "platform/linux/LinuxPrinter.h"
#include "platform/linux/PdfPrintout.h"
#include "platform/linux/PrinterSetting.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_host::LinuxPrinter;
using Bytes = std::vector<std::uint8_t>;

using platform::NotReady;
using platform::WriteFault;

// A missing file gives an empty string, just as an empty one does; the tests that wait for a
// process id poll on that.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string AllByteValues() {
  std::string bytes;
  // The counter is an int because an eight-bit one would wrap after 255 and keep the loop running
  // for good.
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// Polls for a condition a child process brings about; false after five seconds.
template <class Condition>
bool Eventually(Condition condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more look after the last of the 500 waits of 10 ms.
  return condition();
}

class LinuxPrinterTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {  // as HostSignals does in zebterm
    // With these two ignored, a write to a command that has ended, or past the file size limit,
    // returns an error instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
  }

  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zebprinter.XXXXXX").string();
    // mkdtemp replaces the X characters in place and so needs writable memory. dir_ is set only
    // once the directory exists.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Script(const std::string& name, const std::string& body) {
    fs::path path = dir_ / name;
    // The temporary stream is closed at the end of this statement. That matters because Linux
    // refuses to execute a file that is still open for writing. A second call with the same name
    // replaces the script.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return path;
  }
  // Writes its standard input to job0, job1, ... in the directory it is given.
  fs::path JobScript() {
    // The input goes into a .part file that is renamed when it is complete, so a job file does not
    // appear half written. The search for a free number treats .part files as taken.
    return Script("print.sh",
                  "n=0\n"
                  "while [ -e \"$1/job$n\" ] || [ -e \"$1/job$n.part\" ]; do n=$((n+1)); done\n"
                  "cat > \"$1/job$n.part\" && mv \"$1/job$n.part\" \"$1/job$n\"\n");
  }
  // Without a setting the printer looks along searchPath for a spooler program.
  std::unique_ptr<LinuxPrinter> Printer(std::optional<std::string> setting, std::string searchPath = "") {
    return std::make_unique<LinuxPrinter>(setting, searchPath, stop_);
  }
  // One job: open, every byte in a write of its own, close.
  static void PrintJob(LinuxPrinter& printer, const std::string& text) {
    int job = -1;
    // A failing ASSERT leaves only this function, and the calling test goes on. An empty text
    // means a job that is opened and closed without a write.
    ASSERT_EQ(printer.OpenJob(job), platform::DosOk);
    for (char c : text) {
      const std::uint8_t byte = static_cast<std::uint8_t>(c);
      ASSERT_EQ(printer.WriteJob(job, std::span(&byte, 1)), platform::DosOk);
    }
    EXPECT_EQ(printer.CloseJob(job), platform::DosOk);
  }

  fs::path dir_;
  common::Stop stop_;
};

struct SplitCase {
  const char* text;
  std::vector<std::string> words;
};

// No shell takes part, so $, ~, *, ; and > stay ordinary characters. Within double quotes a
// backslash disappears before a quote or another backslash, but a backslash followed by n stays as
// both characters. Quoted parts that touch form one word, so 'it''s' gives its. Empty quotes give
// an empty word, and a quote left open runs to the end of the text.
TEST(SplitCommandLine, SplitsAtBlanksAndHonoursOnlyQuotesAndBackslashes) {
  const std::vector<SplitCase> cases = {
      {"lpr -P office", {"lpr", "-P", "office"}},
      {"  lpr\t -l  ", {"lpr", "-l"}},
      {"lp -t 'Mein Job' \"a \\\"b\\\" \\\\ \\n\"", {"lp", "-t", "Mein Job", "a \"b\" \\ \\n"}},
      {"x a\\ b 'it''s' \"\" ''", {"x", "a b", "its", "", ""}},
      {"x $HOME ~ *.txt ; rm -rf / && y | z > out `id` $(id)",
       {"x", "$HOME", "~", "*.txt", ";", "rm", "-rf", "/", "&&", "y", "|", "z", ">", "out", "`id`", "$(id)"}},
      {"x 'open to the end", {"x", "open to the end"}},
      {"", {}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(platform::linux_host::SplitCommandLine(c.text), c.words) << c.text;
}

TEST_F(LinuxPrinterTest, AFileIsCreatedThenAppendedToAcrossReopensAndRuns) {
  const fs::path file = dir_ / "druck.txt";
  // The mode of a new file depends on the umask, so the test sets one: with 022 the file must come
  // out as 0644. The old value is put back before the checks.
  const mode_t old = umask(022);
  {
    auto printer = Printer(file.string());
    PrintJob(*printer, AllByteValues());
    PrintJob(*printer, "\r\nzweiter Auftrag\x0C");
  }
  umask(old);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // A new printer object plays the next run of the program; it must append to the file, not empty
  // it.
  PrintJob(*Printer(file.string()), "neuer Lauf");
  EXPECT_EQ(Slurp(file), AllByteValues() + "\r\nzweiter Auftrag\x0C" + "neuer Lauf");
}

struct OpenCase {
  const char* name;
  std::string path;  // relative to the test's directory unless absolute
  std::uint8_t openResult;
};

TEST_F(LinuxPrinterTest, APathThatCannotBePrintedToFailsToOpenWithItsDosCode) {
  fs::create_directory(dir_ / "ordner");
  const std::vector<OpenCase> cases = {
      {"missing directory", "fehlt/druck.txt", platform::DosPathNotFound},
      {"a directory", "ordner", platform::DosAccessDenied},
      {"unplugged device", "/dev/zebterm-printer-unplugged", NotReady},
  };
  for (const OpenCase& c : cases) {
    const std::string path = c.path[0] == '/' ? c.path : (dir_ / c.path).string();
    int job = -1;
    EXPECT_EQ(Printer(path)->OpenJob(job), c.openResult) << c.name;
  }
  // A missing name under /dev means a device that is not plugged in. Opening it must not create an
  // ordinary file there, as it does for a path elsewhere.
  EXPECT_FALSE(fs::exists("/dev/zebterm-printer-unplugged"));
}

TEST_F(LinuxPrinterTest, ADeviceNodeIsWrittenAsItIsAndItsErrorsMapToDosCodes) {
  auto null = Printer("/dev/null");
  PrintJob(*null, "abc");
  auto full = Printer("/dev/full");  // behaves like a printer out of paper
  int job = -1;
  ASSERT_EQ(full->OpenJob(job), platform::DosOk);
  const std::uint8_t byte = 'x';
  // /dev/full answers a write with "no space left", which arrives as PaperOut. The failed write
  // does not end the job: closing it still succeeds, and after that the handle is invalid.
  EXPECT_EQ(full->WriteJob(job, std::span(&byte, 1)), platform::PaperOut);
  EXPECT_EQ(full->CloseJob(job), platform::DosOk);
  EXPECT_EQ(full->WriteJob(job, std::span(&byte, 1)), platform::DosInvalidHandle);
}

TEST_F(LinuxPrinterTest, EachOpeningOfACommandIsOneJobAndAnEmptyOpeningIsNone) {
  const fs::path script = JobScript();
  auto printer = Printer("|" + script.string() + " " + dir_.string());
  PrintJob(*printer, AllByteValues());
  // A job without bytes must leave no trace at the command, so the text after it lands in job1 and
  // not in job2.
  PrintJob(*printer, "");
  PrintJob(*printer, "zweiter");
  int job = -1;
  ASSERT_EQ(printer->OpenJob(job), platform::DosOk);
  const std::uint8_t byte = '3';
  ASSERT_EQ(printer->WriteJob(job, std::span(&byte, 1)), platform::DosOk);
  // The first three are complete when their close returns.
  EXPECT_EQ(Slurp(dir_ / "job0"), AllByteValues());
  EXPECT_EQ(Slurp(dir_ / "job1"), "zweiter");
  EXPECT_FALSE(fs::exists(dir_ / "job2"));
  printer->CloseAllJobs();  // the program's end closes the last one
  EXPECT_EQ(Slurp(dir_ / "job2"), "3");
}

TEST_F(LinuxPrinterTest, TheCommandGetsItsWordsLiterallyAndDefaultSignals) {
  // Notes its words one to a line and its own mask of ignored signals, then reads its input to the
  // end so that the write to it does not fail.
  const fs::path script = Script("args.sh",
                                 "d=$(dirname \"$0\")\n"
                                 "printf '%s\\n' \"$@\" > \"$d/args\"\n"
                                 "grep SigIgn /proc/$$/status > \"$d/sigign\"\n"
                                 "cat > /dev/null\n");
  const std::string setting =
      "|'" + script.string() + "' ';touch hacked' '$(touch hacked)' \"a  b\" c\\ d '*' > out `id`";
  PrintJob(*Printer(setting), "x");
  EXPECT_EQ(Slurp(dir_ / "args"), ";touch hacked\n$(touch hacked)\na  b\nc d\n*\n>\nout\n`id`\n");
  const std::string ignored = Slurp(dir_ / "sigign");
  ASSERT_EQ(ignored.rfind("SigIgn:", 0), 0u);
  // Skips the seven characters of the label and reads the mask as hexadecimal. Bit n - 1 stands
  // for signal n, so SIGPIPE, 13, is 0x1000. Ignored signals stay ignored across exec; unless they
  // are reset for the child, the command would inherit what SetUpTestSuite set.
  const unsigned long long mask = std::stoull(ignored.substr(7), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << ignored;
  EXPECT_EQ(mask & (1ull << (SIGXFSZ - 1)), 0u) << ignored;
}

TEST_F(LinuxPrinterTest, ACommandThatIsMissingOrEndsEarlyFailsItsJob) {
  int job = -1;
  // A command that cannot be found fails at the opening already, and so does a bar followed by
  // nothing but blanks.
  EXPECT_EQ(Printer("|zebterm-no-such-command", dir_.string())->OpenJob(job), platform::DosFileNotFound);
  EXPECT_EQ(Printer("|   ")->OpenJob(job), platform::DosFileNotFound);

  auto printer = Printer("|" + Script("quits.sh", "exit 3\n").string());
  ASSERT_EQ(printer->OpenJob(job), platform::DosOk);
  const std::uint8_t byte = 'x';
  // The pipe can take bytes before the script has ended, so the first writes may succeed; the test
  // keeps writing until the error shows. The close reports the failure as well.
  EXPECT_TRUE(Eventually([&] { return printer->WriteJob(job, std::span(&byte, 1)) == WriteFault; }));
  EXPECT_EQ(printer->CloseJob(job), WriteFault);
}

// A spooler that notes its words and its input beside itself and answers as lp does.
constexpr const char* Spooler =
    "d=$(dirname \"$0\")/..\n"
    "printf '%s\\n' \"$@\" > \"$d/$(basename \"$0\").args\"\n"
    "cat > \"$d/$(basename \"$0\").out\"\n"
    "echo 'request id is buero-12 (1 file(s))'\n";

// One word to a line, as the script's printf notes them, so that the whole args file can be
// compared at once.
const char* const TextOptions =
    "-o\ndocument-format=text/plain;charset=utf-8\n-o\ncpi=12\n-o\nlpi=7\n"
    "-o\npage-left=57\n-o\npage-right=57\n-o\npage-top=72\n-o\npage-bottom=91\n";

TEST_F(LinuxPrinterTest, TheSpoolerGetsEachJobAsUtf8TextAndItsAnswerNamesTheJob) {
  const fs::path both = dir_ / "a", lprOnly = dir_ / "b", none = dir_ / "leer";
  for (const fs::path& d : {both, lprOnly, none}) fs::create_directory(d);
  // The script names its files after itself and puts them one level up, so a/lp leaves lp.args and
  // lp.out in dir_.
  Script("a/lp", Spooler);
  Script("a/lpr", Spooler);  // never used while lp is there
  Script("b/lpr", Spooler);

  // The empty directory comes first to show that the search goes on to the next entry.
  auto printer = Printer(std::nullopt, none.string() + ":" + both.string());
  // Escape sequences are dropped, the CP437 bytes 84, 94 and 81 become ä, ö and ü in UTF-8, CR LF
  // becomes LF, and the form feed stays. The literal is split where E or F follows an escape,
  // because the hex escape would take the letter as a digit.
  PrintJob(*printer, "\x1b@\x1b" "EHallo \x84\x94\x81\x1b" "F\r\nZeile 2\r\n\x0c");
  EXPECT_EQ(Slurp(dir_ / "lp.out"), "Hallo äöü\nZeile 2\n\f");
  EXPECT_EQ(Slurp(dir_ / "lp.args"), std::string("-t\nzebterm\n") + TextOptions);
  // Taken from the script's answer: the word after "request id is", without the file count.
  EXPECT_EQ(printer->Activity().lastJob, "Auftrag buero-12");
  EXPECT_EQ(printer->Activity().jobsEnded, 1u);
  EXPECT_FALSE(fs::exists(dir_ / "lpr.out"));

  PrintJob(*Printer("lp:buero", both.string()), "x");
  EXPECT_EQ(Slurp(dir_ / "lp.args"), std::string("-d\nbuero\n-t\nzebterm\n") + TextOptions);
  // lpr steps in when the path has no lp. It gets the queue with -P and the title with -T, where
  // lp has -d and -t; the text options are the same. The last line had no line end and is given
  // one.
  PrintJob(*Printer("lp:buero", lprOnly.string()), "nur lpr");
  EXPECT_EQ(Slurp(dir_ / "lpr.args"), std::string("-P\nbuero\n-T\nzebterm\n") + TextOptions);
  EXPECT_EQ(Slurp(dir_ / "lpr.out"), "nur lpr\n");

  auto nothing = Printer(std::nullopt, none.string());
  int job = -1;
  EXPECT_EQ(nothing->OpenJob(job), NotReady);
  EXPECT_NE(nothing->Activity().problem, "");
}

TEST_F(LinuxPrinterTest, WhatTheSpoolerRefusesIsTheProblemAndTheNextGoodJobClearsIt) {
  // Reads all its input before it fails, so the write succeeds and the refusal shows only at the
  // close. Its line on stderr becomes the problem. No job id came back, so lastJob names just the
  // program.
  Script("lp", "cat > /dev/null\necho 'lp: The printer or class does not exist.' >&2\nexit 1\n");
  auto printer = Printer("lp:fehlt", dir_.string());
  int job = -1;
  ASSERT_EQ(printer->OpenJob(job), platform::DosOk);
  const std::uint8_t byte = 'x';
  ASSERT_EQ(printer->WriteJob(job, std::span(&byte, 1)), platform::DosOk);
  EXPECT_EQ(printer->CloseJob(job), WriteFault);
  EXPECT_EQ(printer->Activity().problem, "Drucker: lp: The printer or class does not exist.");
  EXPECT_EQ(printer->Activity().lastJob, "an lp");

  // Replaces the script, so the same printer object now meets a spooler that accepts the job.
  Script("lp", Spooler);
  PrintJob(*printer, "y");
  EXPECT_EQ(printer->Activity().problem, "");
  EXPECT_EQ(printer->Activity().lastJob, "Auftrag buero-12");
}

struct SettingCase {
  const char* value;
  bool refused;
};

TEST(PrinterSetting, AQueueThatIsMissingOrLooksLikeAnOptionAndAPdfWithoutDirectoryAreRefused) {
  using platform::linux_host::PrinterSetting;
  // A queue name that starts with a dash would reach lp looking like an option. Names beyond ASCII
  // are allowed, as the one with a UTF-8 ü shows.
  const std::vector<SettingCase> cases = {{"lp:", true},        {"lp:-oraw", true}, {"lp:--", true},
                                          {"pdf:", true},       {"lp:buero", false}, {"lp:b\xc3\xbcro-2", false},
                                          {"pdf:druck", false}, {"|lp -o raw", false}, {"/dev/usb/lp0", false}};
  for (const SettingCase& c : cases) {
    EXPECT_EQ(PrinterSetting::From(std::string(c.value)).problem.empty(), !c.refused) << c.value;
  }
  EXPECT_EQ(PrinterSetting::From(std::string("lp:buero")).queue, "buero");
  EXPECT_EQ(PrinterSetting::From(std::string("pdf:/x")).kind, PrinterSetting::Kind::Pdf);
}

TEST_F(LinuxPrinterTest, EachPdfJobIsANewFileNamedByItsTimeAndAMissingDirectoryIsTheProblem) {
  const fs::path pdfDir = dir_ / "pdf";
  auto printer = Printer("pdf:" + pdfDir.string());
  int job = -1;
  if (!platform::linux_host::PdfPrintout::Available()) {
    EXPECT_EQ(printer->OpenJob(job), NotReady);
    EXPECT_EQ(printer->Activity().problem, "Drucker: PDF geht nicht, zebterm ist ohne cairo und pango gebaut");
    GTEST_SKIP() << "zebterm is built without cairo and pango: no PDF to check";
  }
  ASSERT_EQ(printer->OpenJob(job), platform::DosOk);
  const std::uint8_t byte = 'x';
  // A missing directory does not hinder the opening; it shows at the first byte. That write fails
  // and sets the problem, later ones give WriteFault, and the close succeeds without naming a job.
  EXPECT_NE(printer->WriteJob(job, std::span(&byte, 1)), platform::DosOk);
  EXPECT_EQ(printer->Activity().problem, "Drucker: Verzeichnis " + pdfDir.string() + " fehlt");
  EXPECT_EQ(printer->WriteJob(job, std::span(&byte, 1)), WriteFault) << "the rest of the job goes nowhere";
  EXPECT_EQ(printer->CloseJob(job), platform::DosOk);
  EXPECT_EQ(printer->Activity().lastJob, "");

  fs::create_directory(pdfDir);
  PrintJob(*printer, "eins\r\n");
  const std::string first = printer->Activity().lastJob;
  // No bytes, no file: this is why three jobs leave two files.
  PrintJob(*printer, "");
  PrintJob(*printer, "zwei\x0c");
  EXPECT_EQ(printer->Activity().problem, "") << "printing works again";
  std::vector<std::string> files;
  // Given the same prefix as lastJob, so that the two compare directly. The directory is listed in
  // no particular order, hence the search below.
  for (const fs::directory_entry& entry : fs::directory_iterator(pdfDir)) files.push_back("PDF " + entry.path().string());
  ASSERT_EQ(files.size(), 2u) << "one file a job that printed";
  // Both jobs may fall within the same second and must still get different names.
  EXPECT_NE(first, printer->Activity().lastJob);
  for (const std::string& made : {first, printer->Activity().lastJob}) {
    EXPECT_NE(std::find(files.begin(), files.end(), made), files.end()) << made;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(pdfDir)) {
    const fs::path& file = entry.path();
    EXPECT_EQ(Slurp(file).substr(0, 5), "%PDF-") << file;
    EXPECT_EQ(file.filename().string().rfind("druck-", 0), 0u) << file;
  }
}

TEST_F(LinuxPrinterTest, AJobFileNeverReplacesOrFollowsWhatIsThere) {
  // The same time for both calls, so both start from the same file name and the second has to go
  // past what is already there.
  const std::time_t when = 1798000000;
  std::string first, path;
  const int fd = platform::linux_host::CreateJobFile(dir_.string(), when, first);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(first) << "alt";
  // Cuts off the four characters of .pdf to put the number in front of them.
  const std::string second = first.substr(0, first.size() - 4) + "-2.pdf";
  // A link that leads nowhere: a check that follows links would call the name free, and an
  // ordinary create would go through the link and make anderswo. The name has to count as taken,
  // so the next file gets -3.
  fs::create_symlink(dir_ / "anderswo", second);
  const int third = platform::linux_host::CreateJobFile(dir_.string(), when, path);
  ASSERT_GE(third, 0);
  close(third);
  EXPECT_EQ(path, first.substr(0, first.size() - 4) + "-3.pdf");
  EXPECT_EQ(Slurp(first), "alt");
  EXPECT_FALSE(fs::exists(dir_ / "anderswo"));
  EXPECT_TRUE(std::regex_match(fs::path(first).filename().string(), std::regex(R"(druck-\d{4}-\d\d-\d\d-\d{6}\.pdf)")));
}

// Fills the pipe of a command that never reads until the program stops, then
// ends the process with the stop's exit code once the printer is gone. The
// command notes its process id for the test to end it.
[[noreturn]] void PrintIntoAFullPipe(const fs::path& dir, std::function<bool()> abortWanted) {
  // Installed here, in the separate process, so the test runner keeps its own signal handling.
  platform::linux_host::HostSignals::Install();
  common::Stop stop;
  {
    // The inner block destroys the printer before the file "cleaned" is made. That file therefore
    // proves that the destructor returned although the command still reads nothing.
    LinuxPrinter printer("|" + (dir / "stuck.sh").string(), "", stop, std::move(abortWanted));
    int job = -1;
    if (printer.OpenJob(job) != platform::DosOk) _exit(98);
    const std::uint8_t byte = 'x';
    // A Linux pipe holds 64 KiB by default, far less than these 1048576 bytes, so a write blocks
    // long before the loop runs out. Codes 98 and 99 tell a failed opening and a loop without a
    // stop apart from the stop's own code.
    for (int i = 0; i < 1 << 20 && !stop.Requested(); ++i) printer.WriteJob(job, std::span(&byte, 1));
    if (!stop.Requested()) _exit(99);
  }
  std::ofstream(dir / "cleaned");
  // Leaves without the exit handlers and static destructors inherited from the test runner.
  _exit(stop.ExitCode());
}

TEST_F(LinuxPrinterTest, APrinterThatNeverTakesItsBytesStillLetsSigtermEndTheProgram) {
  // exec keeps the process id, so the number noted is that of the sleep.
  Script("stuck.sh", "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 20\n");
  // Empties the output buffers, or the child would get a copy of text not yet written.
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) PrintIntoAFullPipe(dir_, {});

  ASSERT_TRUE(Eventually([&] { return !Slurp(dir_ / "pid").empty(); }));
  const pid_t sleeper = std::stoi(Slurp(dir_ / "pid"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // long enough to fill the pipe
  kill(child, SIGTERM);
  int status = 0;
  // WNOHANG lets a child that hangs fail the test after five seconds instead of blocking it; the
  // child is then killed and collected.
  const bool ended = Eventually([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
  // Comes before the asserts, because a failing one returns at once and would leave the sleep
  // running.
  kill(sleeper, SIGTERM);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(status));
  // 128 + 15 = 143, the code a shell gives for a process ended by SIGTERM, here returned by the
  // program itself after it has cleaned up.
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_TRUE(fs::exists(dir_ / "cleaned"));
}

TEST_F(LinuxPrinterTest, APrinterThatNeverTakesItsBytesStillLetsTheAbortChordEndTheProgram) {
  Script("stuck.sh", "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 20\n");
  int asked = 0;
  // Yes comes only from the fourth question on, so the blocked write has to keep asking. An abort
  // ends with code 0, which 98 and 99 cannot be mistaken for. The counter runs in the child's copy
  // of the memory.
  EXPECT_EXIT(PrintIntoAFullPipe(dir_, [&] { return ++asked > 3; }), testing::ExitedWithCode(0), "");
  // The sleep outlives the process that started it, so the test ends it by the id left in the
  // file.
  if (Eventually([&] { return !Slurp(dir_ / "pid").empty(); })) kill(std::stoi(Slurp(dir_ / "pid")), SIGTERM);
}

TEST_F(LinuxPrinterTest, AWindowResizeDuringABlockedWriteDoesNotMakeTheWaitSpin) {
  Script("stuck.sh", "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 20\n");
  // Taken before the child starts, so its start-up counts towards the 300 ms.
  const auto start = std::chrono::steady_clock::now();
  int asked = 0;
  auto abortWanted = [&] {
    if (++asked == 1) raise(SIGWINCH);  // leaves the signal pipe readable until the console drains it
    // 40 questions in 300 ms allow one every 7.5 ms on average. A wait that the readable signal
    // pipe wakes again and again passes that limit, and the code 1 then fails the expectation of
    // 0.
    if (asked > 40) _exit(1);           // a spinning wait asks thousands of times
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
  };
  EXPECT_EXIT(PrintIntoAFullPipe(dir_, abortWanted), testing::ExitedWithCode(0), "");
  if (Eventually([&] { return !Slurp(dir_ / "pid").empty(); })) kill(std::stoi(Slurp(dir_ / "pid")), SIGTERM);
}

}  // namespace
