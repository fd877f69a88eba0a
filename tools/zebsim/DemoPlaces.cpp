/*
 * Chooses where the demo's drive C and printer output live on the host, and clears up afterwards.
 * Prepare takes each place from its environment variable or makes a temporary directory and sets
 * the variable, so it has to run before the program that inherits the environment is started.
 * Finish removes what was made but keeps a printout; the destructor calls it if nobody has.
 */
#include "tools/zebsim/DemoPlaces.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zebsim {

namespace {

namespace fs = std::filesystem;

// Unset and empty both come back as an empty string, which Prepare takes as a request for a fresh
// place.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// A fresh directory of this user's alone (mkdtemp makes it 0700) under $TMPDIR.
std::string FreshDirectory(const std::string& prefix, std::string& problem) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) {
    problem = "kein tempor\xc3\xa4res Verzeichnis: " + error.message();
    return {};
  }
  // mkdtemp needs the six X at the very end and replaces them in place, so pattern holds the real
  // path afterwards.
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    problem = "kein tempor\xc3\xa4res Verzeichnis in " + base.string() + ": " + std::strerror(errno);
    return {};
  }
  return pattern;
}

// Something for the file dialog to show, in the ZEB68 system's own form:
// CP437 with CR LF. The long name shows as its short alias, the umlaut
// crosses as CP437, TEXTE is a directory to enter.
struct SampleFile {
  // A path below the drive, in UTF-8 because it names a host file, unlike the CP437 content.
  const char* name;
  const char* content;
};

constexpr SampleFile Samples[] = {
    {"BRIEF.TXT",
     "Sehr geehrte Frau M\x81ller,\r\n\r\nvielen Dank f\x81r Ihre Bestellung vom 3. M\x84rz.\r\n"
     "Die Ware geht morgen an Sie ab.\r\n\r\nMit freundlichen Gr\x81\xE1" "en\r\n"},
    {"ADRESSEN.DAT",
     "M\x81ller;Anna;Hauptstra\xE1" "e 1;12345 Musterstadt\r\n"
     "Schr\x94" "der;Karl;Am Bach 7;23456 Beispielheim\r\n"
     "Wei\xE1;Erika;Lindenweg 12;34567 Probstadt\r\n"},
    {"Rechnungen 2024.txt", "Rechnung 1: 120,00 DM\r\nRechnung 2: 75,50 DM\r\n"},
    {"b\xc3\xbc" "cher.txt", "Regal 1: Romane\r\nRegal 2: Sachb\x81" "cher\r\n"},
    {"TEXTE/NOTIZ.TXT", "Notiz: Drucker im B\x81ro hat wieder Papier.\r\n"},
};

bool WriteSamples(const std::string& drive, std::string& problem) {
  std::error_code error;
  // Must come before the loop, since the last sample lies in TEXTE. An error here is not looked
  // at: the write into the missing directory then fails and is reported.
  fs::create_directory(fs::path(drive) / "TEXTE", error);
  for (const SampleFile& sample : Samples) {
    const fs::path path = fs::path(drive) / sample.name;
    std::ofstream file(path, std::ios::binary);
    file << sample.content;
    // Catches a failed open as well as a failed write, because either leaves the stream in a
    // failed state.
    if (!file.flush()) {
      problem = path.string() + " l\xc3\xa4sst sich nicht schreiben";
      return false;
    }
  }
  return true;
}

constexpr const char* PrinterFileName = "druck.txt";

}  // namespace

// The lines Finish returns are lost here, so a caller who wants to show them must call it first.
DemoSetup::~DemoSetup() {
  if (!finished_) Finish();
}

bool DemoSetup::Prepare(std::string& problem) {
  places_.driveC = Variable("ZEBTERM_DRIVE_C");
  if (places_.driveC.empty()) {
    places_.driveC = FreshDirectory("zebsim-laufwerk-c-", problem);
    if (places_.driveC.empty()) return false;
    // Set before the samples are written, so a failure halfway still lets Finish remove the
    // directory.
    places_.driveIsOwn = true;
    if (!WriteSamples(places_.driveC, problem)) return false;
    setenv("ZEBTERM_DRIVE_C", places_.driveC.c_str(), 1);
  }
  places_.printer = Variable("ZEBTERM_LPT1");
  if (places_.printer.empty()) {
    printerDirectory_ = FreshDirectory("zebsim-druck-", problem);
    if (printerDirectory_.empty()) return false;
    // Only the path is fixed here; the file itself is not created.
    places_.printer = (fs::path(printerDirectory_) / PrinterFileName).string();
    places_.printerIsOwn = true;
    setenv("ZEBTERM_LPT1", places_.printer.c_str(), 1);
  }
  return true;
}

void DemoSetup::RemoveDrive() {
  // Keeps a directory the user named from being deleted.
  if (!places_.driveIsOwn) return;
  std::error_code error;
  // remove_all takes links away without following them, so nothing outside goes with the drive.
  fs::remove_all(places_.driveC, error);
  if (error) {
    std::fprintf(stderr, "zebsim: %s l\xc3\xa4sst sich nicht l\xc3\xb6schen: %s\n", places_.driveC.c_str(),
                 error.message().c_str());
  }
}

std::string DemoSetup::Finish() {
  finished_ = true;
  RemoveDrive();
  if (printerDirectory_.empty()) return {};
  std::error_code error;
  const auto size = fs::file_size(places_.printer, error);
  // A file that was never created gives an error and an unused one has size 0; in both cases the
  // directory goes.
  if (!error && size > 0) {
    return "Der Ausdruck der Vorf\xc3\xbchrung steht in der Datei\n  " + places_.printer +
           "\n(Codeseite 437 wie auf dem ZEB68-System; iconv -f CP437 zeigt die Umlaute.)\n";
  }
  fs::remove_all(printerDirectory_, error);
  return {};
}

}  // namespace zebsim
