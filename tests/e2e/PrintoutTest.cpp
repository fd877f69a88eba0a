// What today's printing makes of a ZEB68 printout: PDF files of zebterm's own
// (pdf:DIR), and text jobs through a real CUPS (lp:QUEUE), read back with
// poppler's pdftotext and pdfinfo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef ZEB_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

#include "common/Cp437.h"
#include "tests/e2e/HostFiles.h"
#include "tests/e2e/ZebtermSession.h"

// POSIX leaves this declaration to the program; posix_spawn below hands it on so that cupsd
// inherits the test's environment.
extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr Millis ToolTime{20000};
constexpr const char* NoPoppler =
    "pdftotext and pdfinfo are missing; tools/install-deps --tests installs poppler-utils";

// "Hallo Drucker äöü Zeile 1", CR LF, "Zeile 2", CR LF, FF, in CP437, with
// a few of the printer's codes around it that must not show.
const std::string GermanPage =
    "\x1b@\x1b"
    "EHallo Drucker \x84\x94\x81 Zeile 1\x1b"
    "F\r\nZeile 2\r\n\x0c";

std::string PdfText(const std::string& pdf) { return RunCommand({"pdftotext", "-layout", pdf, "-"}, ToolTime).out; }

// stoi skips the blanks after the six characters of "Pages:" and stops at the line's end, so
// "Pages:   2" gives 2. Without such a line the result is -1, which no expected count matches.
int PdfPages(const std::string& pdf) {
  const std::string info = RunCommand({"pdfinfo", pdf}, ToolTime).out;
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

bool HavePoppler() { return RunCommand({"pdfinfo", "-v"}, ToolTime).exitCode == 0; }

// A directory that cannot be read gives an empty list instead of an exception, so this can be
// polled before anything is there. The iterator's order is unspecified, hence the sort.
std::vector<std::string> Files(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, ignored)) {
    files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Printout : public ZebtermSession {
 protected:
  ::testing::AssertionResult Print(const std::string& bytes) {
    for (char byte : bytes) {
      if (!peer.PrintByte(static_cast<std::uint8_t>(byte))) return ::testing::AssertionFailure() << "line stuck";
    }
    return ::testing::AssertionSuccess();
  }
  std::string Host(const std::string& relative) const { return scratch.Path() + "/" + relative; }
};

#ifdef ZEB_HAVE_PDF
// A constant instead of an #ifdef around the test keeps its body compiled in both kinds of build;
// only running it depends on the PDF support.
constexpr bool PdfBuilt = true;
#else
constexpr bool PdfBuilt = false;
#endif

TEST_F(Printout, EachJobBecomesAPdfWithItsTextItsPagesAndTheUmlautsAndBoxLines) {
  if (!PdfBuilt) GTEST_SKIP() << "zebterm is built without cairo and pango (libpango1.0-dev, libcairo2-dev)";
  ASSERT_TRUE(HavePoppler()) << NoPoppler;
  const std::string dir = Host("pdf");
  fs::create_directory(dir);
  printerSetting = "pdf:" + dir;
  ASSERT_NO_FATAL_FAILURE(Connect());

  ASSERT_TRUE(Print(GermanPage));
  ASSERT_TRUE(peer.PrinterReopen());
  // The length 4 keeps the zero that ends the literal. The two count bytes give 2 + 0 * 256 = 2,
  // so A and B are dot columns and not letters to print.
  const std::string bitImage = std::string("\x1bK\x02\x00", 4) + "AB";  // two columns of dots
  // In CP437 the bytes C9 CD CD BB are ╔══╗, AB and AC are ½ and ¼, and F8 is the degree sign,
  // which is what the text read back is compared with.
  ASSERT_TRUE(
      Print("\xc9\xcd\xcd\xbb\r\n\xba\xab\xac\xba 20\xf8\r\n\xc8\xcd\xcd\xbc\x0c"
            "Seite 2" +
            bitImage + "\r\n"));
  ASSERT_TRUE(peer.PrinterReopen());
  ASSERT_EQ(peer.GetStatus(Patience), 0) << "printing leaves the status alone";
  // The status reply does not tell that the PDFs are written, so the directory is polled. The
  // count is taken again after the exit, when a file from the last, empty opening would show.
  ASSERT_TRUE(Eventually([&] { return Files(dir).size() == 2; }, Patience));
  // The status says where the last job went; in 80x25 it is the title's.
  EXPECT_TRUE(Eventually([&] { return tmux.Query("#{pane_title}").find("Gedruckt: PDF " + dir + "/druck-") != std::string::npos; },
                         Patience))
      << tmux.Query("#{pane_title}");
  ASSERT_TRUE(peer.Quit());
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  ASSERT_EQ(Files(dir).size(), 2u) << "the empty opening after the last reopen makes no file";

  // The jobs are told apart by their text, not by the order of their file names. If both files
  // fell on the same side, the other string would stay empty and fail the checks that follow.
  std::string german, boxes;
  for (const std::string& file : Files(dir)) {
    EXPECT_EQ(fs::path(file).filename().string().rfind("druck-", 0), 0u) << file;
    const std::string text = PdfText(file);
    (text.find("Hallo") != std::string::npos ? german : boxes) = file;
  }
  ASSERT_FALSE(german.empty());
  ASSERT_FALSE(boxes.empty());
  const std::string text = PdfText(german);
  // This also shows that the printer codes were taken whole: dropping just the ESC bytes would
  // leave "Zeile 1F" before the line break, and the match would fail.
  EXPECT_NE(text.find("Hallo Drucker äöü Zeile 1\nZeile 2"), std::string::npos) << text;
  EXPECT_EQ(PdfPages(german), 1) << "the form feed at the end makes no blank page";
  const std::string second = PdfText(boxes);
  for (const char* line : {"╔══╗", "║½¼║ 20°", "╚══╝", "Seite 2"})
    EXPECT_NE(second.find(line), std::string::npos) << line << second;
  EXPECT_EQ(second.find("\x1b"), std::string::npos);
  EXPECT_EQ(PdfPages(boxes), 2) << "the form feed starts the second page";
  const std::string fonts = RunCommand({"pdffonts", boxes}, ToolTime).out;
  EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << "the font with every CP437 glyph:\n" << fonts;
}

// A cupsd of the test's own: its configuration, spool, logs and socket in a
// scratch directory, one queue whose backend (a script of ours in its own
// ServerBin) keeps each job as CUPS's filters made it: PDF, from text by
// cups-filters' texttopdf. The machine's CUPS is not touched.
class PrivateCups {
 public:
  PrivateCups() : base_("zeb-cups-") {}
  // Asks cupsd to end, gives it five seconds, then kills it; either way waitpid reaps it, so no
  // zombie is left. The body runs before base_ is destroyed, so the server is gone before its
  // directory's owner.
  ~PrivateCups() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      if (!Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, Millis(5000))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }
  // A copy would hold the same process id, and both destructors would signal and wait for it.
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Empty once the queue takes jobs, else why it cannot.
  std::string Start() {
    const char* cupsd = "/usr/sbin/cupsd";
    if (access(cupsd, X_OK) != 0) return "cupsd is not installed (tools/install-deps --tests installs cups)";
    if (access("/usr/lib/cups/filter/texttopdf", X_OK) != 0) return "texttopdf is missing (package cups-filters)";
    const std::string b = base_.Path();
    if (b.empty()) return "no scratch directory";
    // cupsd run by root runs filters and backends as lp, which must reach the
    // spool and the output.
    chmod(b.c_str(), 0755);
    // create_directory makes one level at a time, so each parent stands before its children in the
    // list.
    for (const char* d :
         {"conf", "conf/ppd", "spool", "spool/tmp", "cache", "state", "log", "bin", "bin/backend", "out"}) {
      fs::create_directory(b + "/" + d);
    }
    // Set by chmod because the umask would cut the mode given at creation.
    chmod((b + "/out").c_str(), 0777);
    // ServerBin can name just one tree, so the installed filters and daemons are linked into it
    // beside the test's own backend.
    for (const char* d : {"filter", "daemon"}) fs::create_symlink(std::string("/usr/lib/cups/") + d, b + "/bin/" + d);
    // CUPS calls a backend without arguments to list its devices, otherwise with the job number
    // first and, optionally, a file sixth; without the file the job comes on standard input. The
    // output directory is the device URI less its scheme. The rename from .part to .pdf lets the
    // test take any .pdf as complete.
    Write("bin/backend/zebtest",
          "#!/bin/sh\n"
          "[ $# -eq 0 ] && { echo 'direct zebtest \"Unknown\" \"zebterm test\"'; exit 0; }\n"
          "out=${DEVICE_URI#zebtest:}\n"
          "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out/job-$1.part\" && mv \"$out/job-$1.part\" "
          "\"$out/job-$1.pdf\"\n",
          0755);
    // Every directory and log named here lies under the scratch directory; ErrorLog is the file
    // whose end is quoted when something fails.
    Write("cups-files.conf",
          "ServerRoot " + b + "/conf\nServerBin " + b + "/bin\nRequestRoot " + b + "/spool\nTempDir " + b +
              "/spool/tmp\nCacheDir " + b + "/cache\nStateDir " + b + "/state\nAccessLog " + b +
              "/log/access_log\nErrorLog " + b + "/log/error_log\nPageLog " + b + "/log/page_log\nPrintcap " + b +
              "/state/printcap\nFileDevice No\nSystemGroup root\n",
          0644);
    // Listen names just a Unix socket, so no TCP port is needed. With no authentication asked for,
    // lpadmin and the print job go through without a password.
    Write("cupsd.conf",
          "LogLevel debug\nListen " + Socket() +
              "\nBrowsing No\nBrowseLocalProtocols none\nDefaultAuthType None\nWebInterface No\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n",
          0644);
    // A printer that takes PDF, on A4, as CUPS's generic PDF printers do.
    Write("zebtest.ppd",
          "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
          "*LanguageEncoding: ISOLatin1\n*PCFileName: \"ZEBTEST.PPD\"\n*Manufacturer: \"zebterm\"\n"
          "*Product: \"(zebterm test)\"\n*ModelName: \"zebterm test\"\n*ShortNickName: \"zebterm test\"\n"
          "*NickName: \"zebterm test\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
          "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
          "*TTRasterizer: Type42\n*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
          "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: A4\n"
          "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageSize\n"
          "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: A4\n"
          "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n*CloseUI: *PageRegion\n"
          "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
          "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n",
          0644);

    const std::string log = b + "/log/cupsd.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The actions run in order: standard output must be opened on the log before standard error is
    // made a copy of it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const std::string config = b + "/cupsd.conf", files = b + "/cups-files.conf";
    // With -f cupsd stays in the foreground, so the spawned process id is the server's own. In the
    // background the first process would end, and waitpid would report a dead server.
    std::vector<std::string> words = {cupsd, "-f", "-c", config, "-s", files};
    std::vector<char*> argv;
    // argv points into words, so words must neither change nor go out of scope before the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn returns the error number and does not set errno. After a failure the process id
    // is unspecified, so it goes back to -1 to keep the destructor from signalling a stranger.
    const int error = posix_spawn(&pid_, cupsd, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      pid_ = -1;
      return std::string("cupsd does not start: ") + std::strerror(error);
    }
    // env sets CUPS_SERVER for this one command, which then asks the private server and not the
    // machine's.
    auto lpstat = [&] { return RunCommand({"env", "CUPS_SERVER=" + Socket(), "lpstat", "-r"}, ToolTime); };
    bool ended = false;
    // True for a server that answers and for one that has ended, so a cupsd that dies at once does
    // not use up the 15 seconds; ended tells the two apart afterwards.
    auto up = [&] {
      int status = 0;
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      return ended || lpstat().out.find("is running") != std::string::npos;
    };
    if (!Eventually(up, Millis(15000)) || ended) {
      // The process has already been reaped, and its number may be given to another one, so the
      // destructor must not use it.
      if (ended) pid_ = -1;
      return "cupsd cannot run here: " + HostFileBytes(log) + Tail(b + "/log/error_log");
    }
    // The place of -E matters: after -p it enables the queue and lets it accept jobs, before it it
    // would ask for encryption. The URI's scheme, zebtest, is the name of the backend script, and
    // the rest is where that script puts the jobs.
    const CommandResult added = RunCommand({"env", "CUPS_SERVER=" + Socket(), "lpadmin", "-p", "zebtest", "-E", "-v",
                                            "zebtest:" + Output(), "-P", b + "/zebtest.ppd"},
                                           ToolTime);
    if (added.exitCode != 0) return "lpadmin cannot add the queue: " + Tail(b + "/log/error_log");
    return {};
  }

  std::string Socket() const { return base_.Path() + "/cups.sock"; }
  std::string Output() const { return base_.Path() + "/out"; }
  std::string ErrorLog() const { return Tail(base_.Path() + "/log/error_log"); }

 private:
  // The chmod gives the exact mode whatever the umask is; the backend script needs its execute
  // bits, which a newly written file lacks.
  void Write(const std::string& relative, const std::string& text, mode_t mode) const {
    const std::string path = base_.Path() + "/" + relative;
    WriteHostFile(path, text);
    chmod(path.c_str(), mode);
  }
  // At most the last 3000 bytes: of 5000, those from 2000 on. A log that was never written gives
  // an empty string.
  static std::string Tail(const std::string& path) {
    const std::string text = HostFileBytes(path);
    return text.size() > 3000 ? text.substr(text.size() - 3000) : text;
  }

  ScratchDirectory base_;
  pid_t pid_ = -1;
};

// Debian 12's texttopdf (cups-filters 1.28) embeds its font with each
// glyph's number as the character code and no ToUnicode map, so pdftotext
// reads glyph numbers as characters. What it reads for text, then: the glyph
// numbers of its characters in the font texttopdf takes (fontconfig's
// monospace), control characters left out as pdftotext leaves them out.
std::string AsTexttopdfGlyphs(const std::string& utf8) {
  // Stays empty when the glyphs cannot be told: no FreeType in the build, no usable font file, or
  // no character left after the filter. Callers must check for that before searching for it.
  std::string glyphs;
#ifdef ZEB_HAVE_FREETYPE
  const std::string file = RunCommand({"fc-match", "-f", "%{file}", "monospace"}, ToolTime).out;
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0) return {};
  if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
    std::string_view rest = utf8;
    while (!rest.empty()) {
      const std::optional<char32_t> character = common::TakeUtf8(rest);
      // TakeUtf8 shortens rest itself, which is what ends the loop; skipping a malformed character
      // relies on it having been taken off too.
      if (!character) continue;
      const FT_UInt glyph = FT_Get_Char_Index(face, *character);
      // Glyph numbers below 0x20 and from 0x7F to 0x9F would be control characters: 0x1F and 0x80
      // are dropped, 0x41 is kept as "A". A character the font lacks has glyph 0 and drops out the
      // same way.
      if (glyph >= 0x20 && (glyph < 0x7F || glyph > 0x9F)) common::AppendUtf8(glyphs, glyph);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
#else
  (void)utf8;
#endif
  return glyphs;
}

TEST_F(Printout, TheSpoolerPrintsTheGermanLineAsTextWithItsUmlauts) {
  ASSERT_TRUE(HavePoppler()) << NoPoppler;
  PrivateCups cups;
  // A machine where cupsd cannot run skips the test, while missing poppler tools fail it.
  if (const std::string reason = cups.Start(); !reason.empty()) GTEST_SKIP() << reason;
  printerSetting = "lp:zebtest";
  // Has to be set before Connect starts the session; without it zebterm's job would go to the
  // machine's own CUPS, which need not know the queue.
  moreEnvironment.emplace_back("CUPS_SERVER", cups.Socket());
  ASSERT_NO_FATAL_FAILURE(Connect());

  ASSERT_TRUE(Print(GermanPage));
  ASSERT_TRUE(peer.PrinterReopen());
  ASSERT_EQ(peer.GetStatus(Patience), 0);
  const Millis cupsTime{60000};
  std::string pdf;
  ASSERT_TRUE(Eventually(
      [&] {
        for (const std::string& file : Files(cups.Output())) {
          // Passes over job-1.part, which the backend is still writing. The length check keeps the
          // subtraction from wrapping round on a shorter name.
          if (file.size() > 4 && file.substr(file.size() - 4) == ".pdf") pdf = file;
        }
        return !pdf.empty();
      },
      cupsTime))
      << "no job came out of CUPS:\n"
      << cups.ErrorLog();
  std::string text;  // as pdftotext reads it, less the control characters of glyph numbers below 32
  for (const char c : PdfText(pdf)) {
    // The cast is needed where char is signed: the first byte of an umlaut, 0xC3, would count as
    // -61 and be dropped as a control character.
    if (static_cast<unsigned char>(c) >= 0x20 || c == '\n') text.push_back(c);
  }
  // Neither plain text nor a way to work out glyph numbers: the page cannot be judged, so the test
  // skips instead of failing.
  if (text.find("Zeile") == std::string::npos && AsTexttopdfGlyphs("Zeile").empty()) {
    GTEST_SKIP() << "texttopdf's PDF has no ToUnicode map, and without FreeType (libfreetype-dev) this build cannot "
                    "read its glyph numbers:\n"
                 << text;
  }
  auto holds = [&](const std::string& line) {
    const std::string glyphs = AsTexttopdfGlyphs(line);
    // Accepts the line as text, from a PDF that maps its characters, or as glyph numbers. The
    // check for empty matters because find of an empty string succeeds at 0, and every line would
    // then count as found.
    return text.find(line) != std::string::npos || (!glyphs.empty() && text.find(glyphs) != std::string::npos);
  };
  EXPECT_TRUE(holds("Hallo Drucker äöü Zeile 1"))
      << text << "\nglyphs wanted: " << AsTexttopdfGlyphs("Hallo Drucker äöü Zeile 1");
  EXPECT_TRUE(holds("Zeile 2")) << text;
  EXPECT_EQ(PdfPages(pdf), 1) << "the form feed at the end makes no blank page";
  ASSERT_TRUE(peer.Text("weiter"));
  EXPECT_TRUE(ShowsRows({{1, "weiter"}}));
}

}  // namespace
}  // namespace e2e
