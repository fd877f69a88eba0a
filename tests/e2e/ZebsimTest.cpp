#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/HostFiles.h"
#include "tests/e2e/ZebtermSession.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// zebsim, the demo, in a real terminal; it starts zebterm itself.
class Zebsim : public ZebtermSession {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ZebtermSession::SetUp());
    ASSERT_TRUE(Runnable("zebsim", ZEBSIM_PATH));
  }

  std::string WriteScript(const std::string& text) {
    std::string path = scratch.Path() + "/demo.zsim";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // zebsim's environment is the test's own less its ZEBTERM_ variables, plus these.
  void StartZebsim(const std::vector<std::string>& arguments,
                   const Environment& settings = {{"ZEBTERM_LPT1", "printer.out"}}) {
    std::vector<std::string> argv{ZEBSIM_PATH, "--zebterm", ZEBTERM_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Environment environment{{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    for (const auto& [name, value] : settings) environment.emplace_back(name, Host(value));
    ASSERT_TRUE(tmux.Start(argv, environment, scratch.Path()));
  }

  std::string Host(const std::string& relative) const { return scratch.Path() + "/" + relative; }

  // Past the title screen and the handshake to the demo's first page.
  void ToTheGreeting() {
    ASSERT_TRUE(tmux.WaitForText(TitlePrompt, Patience)) << Picture();
    ASSERT_TRUE(tmux.SendKeys({"Enter"}));
    ASSERT_TRUE(tmux.WaitForText("ZEB68-Simulator  -  Vorf\u00fchrung", Patience)) << Picture();
  }

  // From the greeting over the three screen pages to the page of drive C,
  // and through its transfer to its verdict; zebterm keeps the keys until the
  // demo asks for them.
  void ThroughTheFilePage(
      const std::string& verdict = "Alle 48 Bl\u00f6cke (24576 Bytes) kamen unver\u00e4ndert zur\u00fcck.") {
    ASSERT_TRUE(tmux.SendKeys({"Space", "Space", "Space"}));
    ASSERT_TRUE(tmux.WaitForText("Eine Taste startet die \u00dcbertragung", 4 * Patience)) << Picture();
    EXPECT_TRUE(tmux.WaitForText("Die Statuszeile unter dem Bild zeigt den Fortschritt", 0ms)) << Picture();
    ASSERT_TRUE(tmux.SendKeys({"Space"}));
    ASSERT_TRUE(tmux.WaitForText(verdict, 4 * Patience)) << Picture();
  }

  // The file the demo wrote, as it should be on the host.
  static ::testing::AssertionResult IsTheDemoFile(const std::string& bytes) {
    if (bytes.size() != 48 * 512) return ::testing::AssertionFailure() << bytes.size() << " bytes";
    for (int block = 0; block < 48; ++block) {
      const std::string header = "ZEB68-Vorf\x81hrung, Block " + std::string(block < 9 ? "0" : "") +
                                 std::to_string(block + 1) + " von 48\r\n";
      if (bytes.compare(static_cast<std::size_t>(block) * 512, header.size(), header) != 0)
        return ::testing::AssertionFailure() << "block " << block << " does not begin with its header";
    }
    return ::testing::AssertionSuccess();
  }

  // What the printer page prints: CP437, CR LF.
  static std::string PrintedLines() {
    return "Gr\x81\xE1" "e vom ZEB68-Simulator!\r\n\r\n"
           "Diese Zeilen hat das ZEB68-System Byte f\x81r Byte an den Drucker geschickt.\r\n"
           "Umlaute in Codeseite 437: \x84 \x94 \x81 \x8E \x99 \x9A \xE1\r\n"
           "Ende des Ausdrucks.\r\n";
  }

  // The page shows a host path in pieces of up to 75 cells, one a row.
  bool ShowsHostPath(const std::string& path) {
    return Eventually(
        [&] {
          const std::string joined = Joined();
          for (std::size_t start = 0; start < path.size(); start += 75) {
            if (joined.find(path.substr(start, 75) + "\n") == std::string::npos) return false;
          }
          return true;
        },
        Patience);
  }

  std::string Joined() {
    std::string text;
    for (const std::string& row : tmux.JoinedRows()) text += row + "\n";
    return text;
  }
};

TEST_F(Zebsim, PlaysAScriptLogsTheRepliesAndEndsWithZebtermsExitCode) {
  const std::string log = scratch.Path() + "/replies.log";
  StartZebsim({"--script", WriteScript("# a small session\n"
                                       "ff\n"
                                       "line Gr\\x81\\xE1e  aus dem Skript\n"
                                       "bytes B3 C4 DA\n"
                                       "cursor 10 4\n"
                                       "text Gr\\x94\\xE1e: \n"
                                       "size\n"
                                       "show\n"),
               "--log", log, "--", "38400"});
  ASSERT_TRUE(tmux.WaitForText(TitlePrompt, Patience));
  EXPECT_NE(tmux.Row(5).find("COM1 / 38400 Baud"), std::string::npos) << "the parameters after -- reach zebterm";
  ASSERT_TRUE(tmux.SendKeys({"Enter"}));
  EXPECT_TRUE(ShowsRows({{1, "Gr\u00fc\u00dfe  aus dem Skript"}, {2, "\u2502\u2500\u250c"},
                         {5, "          Gr\u00f6\u00dfe: 4F 18"}}));
  // The script did not end the session: zebsim asks for one key, then quits.
  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  std::ifstream file(log);
  std::string logged{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_NE(logged.find("7 size -> 4F 18"), std::string::npos) << logged;
}

TEST_F(Zebsim, AFaultyScriptIsReportedBeforeZebtermStarts) {
  StartZebsim({"--script", WriteScript("ff\ncursor 1\n")});
  EXPECT_EQ(tmux.WaitForExit(Patience), 2);
  EXPECT_TRUE(tmux.WaitForText("demo.zsim:2: Zahl fehlt", Patience)) << Picture();
  EXPECT_FALSE(tmux.WaitForText("Terminalprogramm", 0ms));
}

// Drive C and the printer of the user's own: the demo writes beside their
// files without touching them, prints where they said, and leaves both.
TEST_F(Zebsim, DemoGoesThroughEveryPageOnTheUsersOwnDriveAndPrinter) {
  const std::string own = "eigene Daten, nicht \x81" "berschreiben";
  ASSERT_TRUE(fs::create_directory(Host("c")));
  ASSERT_TRUE(WriteHostFile(Host("c/DEMO.DAT"), own));
  // A control byte in the file must reach the screen as a dot, not as a code.
  ASSERT_TRUE(WriteHostFile(Host("c/BRIEF.TXT"), "Hallo\x11" "Welt\r\nzweite Zeile\r\n"));
  StartZebsim({}, {{"ZEBTERM_DRIVE_C", "c"}, {"ZEBTERM_LPT1", "druck.txt"}});
  ASSERT_NO_FATAL_FAILURE(ToTheGreeting());
  ASSERT_NO_FATAL_FAILURE(ThroughTheFilePage());
  EXPECT_TRUE(tmux.WaitForText("C:\\DEMO.DAT gibt es schon; die Vorf\u00fchrung nimmt C:\\DEMO1.DAT.", 0ms)) << Picture();
  EXPECT_TRUE(IsTheDemoFile(HostFileBytes(Host("c/DEMO1.DAT"))));
  EXPECT_EQ(HostFileBytes(Host("c/DEMO.DAT")), own);

  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  ASSERT_TRUE(tmux.WaitForText("Eine Taste \u00f6ffnet die Auswahl", Patience)) << Picture();
  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  ASSERT_TRUE(tmux.WaitForText("<A>    BRIEF.TXT", Patience)) << Picture();
  ASSERT_TRUE(tmux.SendText("a"));
  ASSERT_TRUE(tmux.WaitForText("die Datei beginnt mit", Patience)) << Picture();
  EXPECT_EQ(tmux.Row(4), "    C:\\BRIEF.TXT");
  EXPECT_EQ(tmux.Row(8), "    Hallo.Welt");

  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  ASSERT_TRUE(tmux.WaitForText("Eine Taste druckt ein paar Zeilen", Patience)) << Picture();
  EXPECT_NE(Joined().find("ZEBTERM_LPT1=" + Host("druck.txt")), std::string::npos) << Picture();
  EXPECT_EQ(HostFileBytes(Host("druck.txt")), "") << "nothing is printed before the key";
  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  ASSERT_TRUE(tmux.WaitForText("5 Zeilen gedruckt (167 Bytes), dann PrinterReopen.", Patience)) << Picture();
  EXPECT_EQ(HostFileBytes(Host("druck.txt")), PrintedLines());

  ASSERT_TRUE(tmux.SendKeys({"Space", "a"}));
  ASSERT_TRUE(tmux.WaitForText("61 a", Patience)) << Picture();
  EXPECT_NE(tmux.Row(3).find("Antwort 79, 24"), std::string::npos) << Picture();
  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  EXPECT_TRUE(tmux.WaitForText("Auf Wiedersehen", Patience)) << Picture();
  EXPECT_NE(Joined().find("Der Ausdruck ging an"), std::string::npos) << Picture();
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_TRUE(IsTheDemoFile(HostFileBytes(Host("c/DEMO1.DAT")))) << "the user's drive keeps what the demo wrote";
  EXPECT_EQ(HostFileBytes(Host("c/DEMO.DAT")), own);
  EXPECT_EQ(HostFileBytes(Host("druck.txt")), PrintedLines());
}

// Nothing set: a drive of the demo's own with sample files, removed at the
// end, and a printer file that stays and is named after the session.
TEST_F(Zebsim, DemoOnPlacesOfItsOwnKeepsOnlyThePrintoutAndEscLeavesFromALaterPage) {
  ASSERT_TRUE(fs::create_directory(Host("tmp")));
  StartZebsim({}, {{"TMPDIR", "tmp"}});
  ASSERT_NO_FATAL_FAILURE(ToTheGreeting());
  ASSERT_NO_FATAL_FAILURE(ThroughTheFilePage());
  fs::path drive, printerDirectory;
  for (const auto& entry : fs::directory_iterator(Host("tmp"))) {
    const std::string name = entry.path().filename().string();
    (name.rfind("zebsim-laufwerk-c-", 0) == 0 ? drive : printerDirectory) = entry.path();
  }
  ASSERT_FALSE(drive.empty());
  ASSERT_FALSE(printerDirectory.empty());
  EXPECT_TRUE(IsTheDemoFile(HostFileBytes((drive / "DEMO.DAT").string())));
  const std::string printout = (printerDirectory / "druck.txt").string();

  ASSERT_TRUE(tmux.SendKeys({"Space", "Space"}));
  for (const char* sample : {"ADRESSEN.DAT", "BRIEF.TXT", "B\u00dcCHER.TXT", "RECHNU~1.TXT"}) {
    EXPECT_TRUE(tmux.WaitForText(sample, Patience)) << sample << "\n" << Picture();
  }
  ASSERT_TRUE(tmux.SendText("\\"));
  EXPECT_TRUE(tmux.WaitForText("<A>    TEXTE", Patience)) << Picture();
  // Esc takes the subdirectory list back to the files, and there chooses nothing.
  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  ASSERT_TRUE(tmux.WaitForText("<A>    ADRESSEN.DAT", Patience)) << Picture();
  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  ASSERT_TRUE(tmux.WaitForText("Keine Datei gew\u00e4hlt", Patience)) << Picture();

  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  ASSERT_TRUE(tmux.WaitForText("Eine Taste druckt ein paar Zeilen", Patience)) << Picture();
  EXPECT_TRUE(ShowsHostPath(printout)) << printout << "\n" << Picture();
  ASSERT_TRUE(tmux.SendKeys({"Space"}));
  ASSERT_TRUE(tmux.WaitForText("Zeilen gedruckt", Patience)) << Picture();
  EXPECT_EQ(HostFileBytes(printout), PrintedLines()) << printout;
  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  EXPECT_TRUE(tmux.WaitForText("Auf Wiedersehen", Patience)) << Picture();
  EXPECT_NE(Joined().find("Der Ausdruck steht in der Datei"), std::string::npos) << Picture();
  EXPECT_TRUE(ShowsHostPath(printout)) << Picture();
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_NE(Joined().find("Der Ausdruck der Vorf\u00fchrung steht in der Datei\n  " + printout + "\n"), std::string::npos)
      << Picture();
  EXPECT_FALSE(fs::exists(drive)) << "the demo's own drive goes at the end";
  EXPECT_EQ(HostFileBytes(printout), PrintedLines()) << "the printout stays";
}

// A transfer that fails says so, with the command and its status, and the
// demo goes on.
TEST_F(Zebsim, DemoTellsWhatWentWrongWhenDriveCIsMissing) {
  StartZebsim({}, {{"ZEBTERM_DRIVE_C", "fehlt"}, {"ZEBTERM_LPT1", "druck.txt"}});
  ASSERT_NO_FATAL_FAILURE(ToTheGreeting());
  ASSERT_NO_FATAL_FAILURE(ThroughTheFilePage("Fehler: OpenFile C:\\DEMO.DAT gab Status 152 (Laufwerk nicht bereit)."));
  EXPECT_FALSE(tmux.WaitForText("unver\u00e4ndert", 0ms)) << Picture();
  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  EXPECT_TRUE(tmux.WaitForText("Auf Wiedersehen", Patience)) << Picture();
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_FALSE(fs::exists(Host("fehlt")));
}

TEST_F(Zebsim, EscOnTheFirstPageGoesToTheFarewellAndLeavesNothingBehind) {
  ASSERT_TRUE(fs::create_directory(Host("tmp")));
  StartZebsim({}, {{"TMPDIR", "tmp"}});
  ASSERT_NO_FATAL_FAILURE(ToTheGreeting());
  ASSERT_TRUE(tmux.WaitForText("<Esc> beendet die Vorf\u00fchrung", Patience)) << Picture();
  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  EXPECT_TRUE(tmux.WaitForText("Auf Wiedersehen", Patience)) << Picture();
  EXPECT_EQ(Joined().find("Ausdruck"), std::string::npos) << "nothing was printed";
  EXPECT_EQ(tmux.WaitForExit(Patience), 0);
  EXPECT_EQ(fs::directory_iterator(Host("tmp")), fs::directory_iterator()) << "both places made for the demo are gone";
}

}  // namespace
}  // namespace e2e
