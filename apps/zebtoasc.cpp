// zebtoasc: packed ZEB-Lx text to plain text.
#include <string>

#include "converters/ConverterRun.h"
#include "converters/InputChecks.h"
#include "converters/Utf8Writer.h"
#include "packedtext/UnpackText.h"

namespace {

constexpr std::string_view Help =
    "Aufruf: zebtoasc [-v] [--utf8] EIN AUS\n"
    "        zebtoasc             (fragt nach beiden Dateien)\n"
    "Wandelt die ZEB-Lx-Datei EIN in die Textdatei AUS, in CP437 mit Zeilenenden\n"
    "CR LF; - steht für die Standardeingabe oder -ausgabe.\n"
    "\n"
    "  -v         jede Zeile auf der Standardfehlerausgabe zeigen\n"
    "  --utf8     UTF-8 mit Zeilenenden LF schreiben, für Linux\n"
    "  --help     diese Hilfe\n"
    "  --version  die Version\n"
    "\n"
    "Exit-Code: 0 fertig, 1 Fehler (mit Grund), 2 falscher Aufruf.\n";

// Both branches run the same UnpackText; the option only decides whether a Utf8Writer sits between
// it and the output.
packedtext::ConversionResult Unpack(converters::ConverterFiles& files) {
  if (files.options.utf8) {
    // The writer lives only for this branch, and the result is formed before it is destroyed, so
    // nothing its destructor did could change the reported outcome.
    converters::Utf8Writer plain(files.output);
    return packedtext::UnpackText(files.input, plain, files.echo);
  }
  return packedtext::UnpackText(files.input, files.output, files.echo);
}

std::string CheckInput(std::span<const std::uint8_t> firstBlock, std::string_view name) {
  // An empty reason means the block passes as packed text, and the empty string returned then
  // signals acceptance. Otherwise the reason goes in parentheses after the file name.
  const std::string_view why = converters::NotPackedText(firstBlock);
  if (why.empty()) return {};
  return std::string(name) + " ist wohl keine ZEB-Lx-Datei (" + std::string(why) + ")";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace converters;
  return RunConverter(argc, argv,
                      {"zebtoasc",
                       {"Welche ZEB-Lx Datei konvertieren: ", "Name der neu zu erstellenden ASCII-Datei: "},
                       Help, false, Unpack, CheckInput});
}
