// asctozeb: plain text to packed ZEB-Lx text.
#include <string>

#include "converters/ConverterRun.h"
#include "converters/InputChecks.h"
#include "converters/PackedFileSink.h"
#include "packedtext/PackText.h"

namespace {

constexpr std::string_view Help =
    "Aufruf: asctozeb [-v] [--utf8|--cp437] [--lf|--cr] EIN AUS\n"
    "        asctozeb             (fragt nach beiden Dateien)\n"
    "Wandelt die Textdatei EIN in die ZEB-Lx-Datei AUS; - steht für die\n"
    "Standardeingabe oder -ausgabe.\n"
    "\n"
    "  -v         jede Zeile auf der Standardfehlerausgabe zeigen\n"
    "  --utf8     EIN ist UTF-8     (sonst entscheidet das erste Byte über 127)\n"
    "  --cp437    EIN ist CP437\n"
    "  --lf       Zeilen enden mit LF (sonst entscheidet das erste Zeilenende)\n"
    "  --cr       Zeilen enden mit CR\n"
    "  --help     diese Hilfe\n"
    "  --version  die Version\n"
    "\n"
    "Exit-Code: 0 fertig, 1 Fehler (mit Grund), 2 falscher Aufruf.\n";

// PackText reads the input and writes through the sink, which can hold output back, so the result
// is final only once Release has returned. The steps after it rely on that order.
packedtext::ConversionResult Pack(converters::ConverterFiles& files) {
  converters::PackedFileSink packed(files.output);
  packedtext::PlainReport report;
  packedtext::ConversionResult result =
      packedtext::PackText(files.input, packed, files.echo, files.options.plain, &report);
  // Whatever was held back goes out also after a failed read: the lines before it stay.
  if (const std::uint8_t error = packed.Release(); error != 0 && result.outcome != packedtext::ConversionOutcome::WriteFailed) {
    // A failed release turns even a read failure into WriteFailed. If PackText already reported
    // WriteFailed, its own error code stays.
    result = {packedtext::ConversionOutcome::WriteFailed, error};
  }
  // Read after Release so that a failure there counts too; zero leaves any earlier reason in
  // place.
  if (packed.SystemError() != 0) files.reason = packed.SystemError();
  if (report.unmapped > 0) {
    files.notes += "asctozeb: " + std::to_string(report.unmapped) + " Zeichen ohne CP437-Form als ? geschrieben, " +
                   "das erste in Zeile " + std::to_string(report.firstUnmappedLine) + "\n";
  }
  return result;
}

// An empty string accepts the input; any other text is the reason for refusing it, with the name
// put in front.
std::string CheckInput(std::span<const std::uint8_t> firstBlock, std::string_view name) {
  if (!converters::LooksBinary(firstBlock)) return {};
  return std::string(name) + " ist wohl keine Textdatei (NUL-Bytes im ersten Block)";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace converters;
  return RunConverter(argc, argv,
                      {"asctozeb",
                       {"Welche ASCII-Datei konvertieren: ", "Name der neu zu erstellenden ZEB-Lx-Datei: "},
                       Help, true, Pack, CheckInput});
}
