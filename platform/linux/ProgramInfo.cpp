/*
 * Recognises a first parameter that asks for information and supplies the help and version texts.
 * InfoRequestOf only classifies; printing the text and leaving are up to the caller.
 */
#include "platform/linux/ProgramInfo.h"

#include <string_view>

namespace platform::linux_host {

InfoRequest InfoRequestOf(int argc, const char* const* argv) {
  // Building a string_view from a null pointer is undefined, so that is ruled out first.
  if (argc < 2 || argv[1] == nullptr) return InfoRequest::None;
  const std::string_view first = argv[1];
  // Whole words are compared, case included: --HELP or --helpme gives None.
  if (first == "--help" || first == "-h") return InfoRequest::Help;
  if (first == "--version") return InfoRequest::Version;
  if (first == "--ports") return InfoRequest::Ports;
  return InfoRequest::None;
}

// Umlauts are written as UTF-8 bytes, so eight source characters such as \xc3\xa4 fill one column
// on the screen; allow for that when aligning. A hex escape also swallows hex digits that follow
// it: before a digit or a letter from a to f, the literal has to be closed and reopened.
std::string UsageText() {
  return "Aufruf: zebterm [PORT] [BAUD]\n"
         "        zebterm --ports | --help | -h | --version\n"
         "\n"
         "zebterm macht diesen PC zu Bildschirm, Tastatur, Drucker und Laufwerken eines\n"
         "ZEB68-Systems an einer seriellen Leitung.\n"
         "\n"
         "  PORT        1 bis 4 (COM1 bis COM4); ohne Angabe COM1\n"
         "  BAUD        9600, 19200, 38400 oder 57600; ohne Angabe 19200\n"
         "              beide in beliebiger Reihenfolge; weitere Parameter z\xc3\xa4hlen nicht\n"
         "  --ports     zeigt COM1 bis COM4 und die seriellen Ger\xc3\xa4te dieses Rechners\n"
         "  --help, -h  zeigt diese Hilfe\n"
         "  --version   zeigt die Version\n"
         "              (diese W\xc3\xb6rter nur als erster Parameter)\n"
         "\n"
         "Umgebung:\n"
         "  ZEBTERM_COM1 .. ZEBTERM_COM4        serielles Ger\xc3\xa4t von COM1 .. COM4\n"
         "                                      (ohne Angabe /dev/ttyS0 .. /dev/ttyS3)\n"
         "  ZEBTERM_DRIVE_A .. ZEBTERM_DRIVE_E  Verzeichnis f\xc3\xbcr Laufwerk A: .. E:\n"
         "                                      (C: ohne Angabe das Startverzeichnis)\n"
         "  ZEBTERM_LPT1    Drucker: Ger\xc3\xa4t, Datei oder |Befehl (ohne Angabe lpr oder lp)\n"
         "  ZEBTERM_TRACE   Datei, die jedes Byte auf der Leitung aufzeichnet\n"
         "  ZEBTERM_LINES   exact: DTR und RTS um jedes einzelne Byte\n"
         "  ZEBTERM_ESCAPE  Zeichen f\xc3\xbcr das Beenden mit ~. (none: aus)\n"
         "\n"
         "Beenden: das ZEB68-System beendet die Sitzung; sonst ~. nach Enter, beide\n"
         "Umschalttasten mit Strg zusammen, Strg-C am Titelbild oder SIGTERM.\n"
         "\n"
         "Beispiel: ZEBTERM_COM1=/dev/ttyUSB0 zebterm 1 57600\n"
         "Handbuch: man zebterm\n";
}

// Starting with a std::string makes + join the parts, which it could not do for two plain string
// literals.
std::string VersionText() { return std::string("zebterm ") + ZEB_VERSION + "\n"; }

}  // namespace platform::linux_host
