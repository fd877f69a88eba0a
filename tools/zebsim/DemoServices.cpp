// The pages of what zebterm serves besides the screen: drive C, the file
// dialog and the printer.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/DosErrors.h"
#include "tools/zebsim/DemoPage.h"

namespace zebsim::demo {

namespace {

using namespace std::chrono_literals;
namespace dos = common::dos;

// Enough blocks, paced, that the transfer can be watched for a second or two.
constexpr int FileBlocks = 48;
constexpr sim::Millis BlockPace{25};
constexpr std::uint8_t Slot = 1;
constexpr int StatusColumn = 62;

std::string StatusText(std::uint8_t status) {
  const char* meaning = nullptr;
  switch (status) {
    case dos::DosFileNotFound: meaning = "Datei nicht gefunden"; break;
    case dos::DosPathNotFound: meaning = "Pfad nicht gefunden"; break;
    case dos::DosTooManyOpenFiles: meaning = "zu viele offene Dateien"; break;
    case dos::DosAccessDenied: meaning = "Zugriff verweigert"; break;
    case dos::DosInvalidDrive: meaning = "kein Laufwerk"; break;
    case 100: meaning = "Ende der Datei"; break;
    case 101: meaning = "Datentr\x84ger voll"; break;
    case 103: meaning = "Datei nicht offen"; break;
    case dos::WriteProtected: meaning = "schreibgesch\x81tzt"; break;
    case dos::NotReady: meaning = "Laufwerk nicht bereit"; break;
    default: break;
  }
  std::string text = "Status " + std::to_string(status);
  return meaning == nullptr ? text : text + " (" + meaning + ")";
}

// Each block names itself and then holds every byte value, the line's own
// control codes among them: file data is never taken for a command.
sim::Block FileBlock(int index) {
  sim::Block data{};
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(index) * 13);
  }
  char header[64];
  const int length =
      std::snprintf(header, sizeof header, "ZEB68-Vorf\x81hrung, Block %02d von %d\r\n", index + 1, FileBlocks);
  std::copy(header, header + length, data.begin());
  return data;
}

// Our own text over as many rows as it needs, broken at blanks.
bool Sentence(Session& session, int column, int row, std::string_view text) {
  const std::size_t width = static_cast<std::size_t>(80 - column);
  while (!text.empty()) {
    std::size_t cut = text.size() <= width ? text.size() : text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = std::min(width, text.size());
    if (!session.At(column, row++, text.substr(0, cut))) return false;
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return true;
}

std::string Progress(int block) {
  char text[32];
  std::snprintf(text, sizeof text, "Block %2d von %d", block, FileBlocks);
  return text;
}

// The file commands of one transfer, a row each, with the status the
// protocol asks for after every command. Each step returns false when the
// session is gone; one that failed leaves the reason in problem_.
class Transfer {
 public:
  explicit Transfer(Session& session) : session_(session), peer_(session.Peer()) {}

  // False when the session is gone; else Verdict() says how it went.
  bool Run() {
    std::string name;
    if (!FreeName(name)) return false;
    if (Failed()) return true;
    if (!Step(13, "CreateFile", name) || !peer_.CreateFile(Slot, name) ||
        !Settled(13, "CreateFile"))
      return false;
    if (Failed()) return true;
    if (!WriteBlocks()) return false;
    if (Failed()) return CloseAfterFailure();
    if (!Step(15, "CloseFile", "") || !peer_.CloseFile(Slot) ||
        !Settled(15, "CloseFile"))
      return false;
    if (Failed()) return true;

    if (!Step(16, "OpenFile", name) || !peer_.OpenFile(Slot, name) ||
        !Settled(16, "OpenFile"))
      return false;
    if (Failed()) return true;
    int changed = 0, firstChanged = 0;
    if (!ReadBlocks(changed, firstChanged)) return false;
    if (Failed()) return CloseAfterFailure();
    if (!Step(18, "CloseFile", "") || !peer_.CloseFile(Slot) ||
        !Settled(18, "CloseFile"))
      return false;
    if (Failed()) return true;
    if (changed > 0) {
      problem_ = "Fehler: " + std::to_string(changed) + " von " + std::to_string(FileBlocks) +
                 " Bl\x94" "cken kamen ver\x84ndert zur\x81" "ck, zuerst Block " + std::to_string(firstChanged) + ".";
      return true;
    }
    verdict_ = "Alle " + std::to_string(FileBlocks) + " Bl\x94" "cke (" + std::to_string(FileBlocks * 512) +
               " Bytes) kamen unver\x84ndert zur\x81" "ck.";
    return true;
  }

  const std::string& Verdict() const { return Failed() ? problem_ : verdict_; }

 private:
  bool Failed() const { return !problem_.empty(); }

  // Never a file that is there already: on a drive of the user's own it may
  // be theirs, and CreateFile would empty it.
  bool FreeName(std::string& name) {
    for (int n = 0; n <= 9; ++n) {
      const std::string candidate = n == 0 ? "C:\\DEMO.DAT" : "C:\\DEMO" + std::to_string(n) + ".DAT";
      if (!peer_.OpenFile(Slot, candidate)) return false;
      const auto status = peer_.GetStatus();
      if (!status) return false;
      if (*status == dos::DosFileNotFound) {
        name = candidate;
        return n == 0 || session_.At(3, 12, "C:\\DEMO.DAT gibt es schon; die Vorf\x81hrung nimmt " + name + ".");
      }
      if (*status != dos::DosOk) {
        problem_ = "Fehler: OpenFile " + candidate + " gab " + StatusText(*status) + ".";
        return true;
      }
      if (!peer_.CloseFile(Slot) || !peer_.GetStatus()) return false;
    }
    problem_ = "C:\\DEMO.DAT bis DEMO9.DAT gibt es schon; die Vorf\x81hrung \x81" "berschreibt keine.";
    return true;
  }

  bool WriteBlocks() {
    if (!Step(14, "WriteBlock", Progress(0))) return false;
    for (int block = 0; block < FileBlocks; ++block) {
      if (!peer_.WriteBlock(Slot, static_cast<std::uint16_t>(block), FileBlock(block)) ||
          !Settled(14, "WriteBlock " + std::to_string(block)))
        return false;
      if (Failed()) return true;
      if (!session_.At(17, 14, Progress(block + 1)) || !session_.Pause(BlockPace)) return false;
    }
    return true;
  }

  bool ReadBlocks(int& changed, int& firstChanged) {
    if (!Step(17, "ReadBlock", Progress(0))) return false;
    for (int block = 0; block < FileBlocks; ++block) {
      auto data = peer_.ReadBlock(Slot, static_cast<std::uint16_t>(block));
      if (!data || !Settled(17, "ReadBlock " + std::to_string(block))) return false;
      if (Failed()) return true;
      if (*data != FileBlock(block) && changed++ == 0) firstChanged = block;
      if (!session_.At(17, 17, Progress(block + 1)) || !session_.Pause(BlockPace)) return false;
    }
    return true;
  }

  bool Step(int row, std::string_view command, std::string_view detail) {
    return session_.At(5, row, command) && session_.At(17, row, detail);
  }

  // The status after a command, shown in its row; not 0 is a problem.
  bool Settled(int row, const std::string& what) {
    const auto status = peer_.GetStatus();
    if (!status || !session_.At(StatusColumn, row, "Status " + std::to_string(*status))) return false;
    if (*status != dos::DosOk) problem_ = "Fehler: " + what + " gab " + StatusText(*status) + ".";
    return true;
  }

  // A failed transfer still gives its slot back.
  bool CloseAfterFailure() { return peer_.CloseFile(Slot) && peer_.GetStatus().has_value(); }

  Session& session_;
  sim::RemotePeer& peer_;
  std::string problem_;
  std::string verdict_;
};

}  // namespace

Turn FilePage(Session& session, State& state) {
  const DemoPlaces& places = state.places;
  int rows = 0;
  if (!Title(session, "Dateien auf Laufwerk C:") || !session.At(3, 3, "Laufwerk C: ist auf dem PC das Verzeichnis") ||
      !HostText(session, 5, 4, places.driveC, rows) ||
      !session.At(3, 4 + rows,
                  places.driveIsOwn ? "(frisch angelegt; zebsim l\x94scht es am Ende der Vorf\x81hrung)."
                                    : "(aus ZEBTERM_DRIVE_C; die Vorf\x81hrung \x81" "berschreibt dort keine Datei).") ||
      !session.At(3, 7, "Das ZEB68-System legt eine Datei an, schreibt 48 Bl\x94" "cke zu 512 Bytes hinein,") ||
      !session.At(3, 8, "liest sie wieder und vergleicht; nach jedem Befehl fragt es den Status ab.") ||
      !session.At(3, 9, "Die Statuszeile unter dem Bild zeigt den Fortschritt (bei mehr als 25 Zeilen") ||
      !session.At(3, 10, "im Fenster)."))
    return Turn::Gone;
  const Turn turn = WaitForPage(session, "Eine Taste startet die \x9A" "bertragung, <Esc> beendet die Vorf\x81hrung.");
  if (turn != Turn::Next) return turn;
  if (!session.At(1, 25) || !session.Peer().ClearToEndOfLine()) return Turn::Gone;

  Transfer transfer(session);
  if (!transfer.Run()) return Turn::Gone;
  auto& peer = session.Peer();
  if (!peer.BrightText() || !Sentence(session, 3, 20, transfer.Verdict()) || !peer.DimText()) return Turn::Gone;
  return WaitForPage(session);
}

namespace {

// The first line of a file as the screen may show it: a control byte would
// be taken as a command, so each becomes a dot.
std::string FirstLine(const sim::Block& block, std::size_t width) {
  std::string line;
  for (std::uint8_t byte : block) {
    if (byte == '\r' || byte == '\n' || byte == 0 || line.size() == width) break;
    line += byte < 0x20 || byte == 0x7F ? '.' : static_cast<char>(byte);
  }
  return line;
}

// What the chosen file holds, as far as its first line; false when the session is gone.
bool ShowBeginning(Session& session, const std::string& path) {
  auto& peer = session.Peer();
  if (!peer.OpenFile(Slot, path)) return false;
  const auto opened = peer.GetStatus();
  if (!opened) return false;
  if (*opened != dos::DosOk) return Sentence(session, 3, 7, "OpenFile mit diesem Pfad gab " + StatusText(*opened) + ".");
  const auto block = peer.ReadBlock(Slot, 0);
  const auto read = block ? peer.GetStatus() : std::nullopt;
  if (!read || !peer.CloseFile(Slot) || !peer.GetStatus()) return false;
  // A short file gives 100 with the rest of the block zeros; anything else is an error.
  if (*read != dos::DosOk && *read != 100) return Sentence(session, 3, 7, "ReadBlock gab " + StatusText(*read) + ".");
  const std::string line = FirstLine(*block, 74);
  return session.At(3, 7, "OpenFile und ReadBlock: die Datei beginnt mit") &&
         session.At(5, 8, line.empty() ? std::string_view("(einer leeren Zeile)") : std::string_view(line));
}

}  // namespace

Turn DialogPage(Session& session, State& state) {
  if (!Title(session, "Dateiauswahl") ||
      !session.At(3, 3, "Fragt das ZEB68-System nach einer Datei (SelectFile), zeigt zebterm die") ||
      !session.At(3, 4, "Auswahl von Dateien des PCs und sendet den Pfad der gew\x84hlten Datei zur\x81" "ck.") ||
      !session.At(3, 6, "In der Auswahl w\x84hlt der Buchstabe vor einer Datei diese, die Leertaste") ||
      !session.At(3, 7, "bl\x84ttert, <\\> zeigt die Unterverzeichnisse, <:> und ein Buchstabe wechseln") ||
      !session.At(3, 8, "das Laufwerk, <Esc> w\x84hlt nichts.") ||
      (state.places.driveIsOwn &&
       !session.At(3, 10, "Laufwerk C: h\x84lt f\x81r die Vorf\x81hrung ein paar Beispieldateien und TEXTE.")))
    return Turn::Gone;
  const Turn turn = WaitForPage(session, "Eine Taste \x94" "ffnet die Auswahl, <Esc> beendet die Vorf\x81hrung.");
  if (turn != Turn::Next) return turn;

  const std::optional<std::string> path = session.ChooseFile();
  if (!path || !session.Running()) return Turn::Gone;
  // The path comes from zebterm, but it goes back to the screen only as text.
  std::string shown;
  for (char c : *path) shown += static_cast<std::uint8_t>(c) < 0x20 || c == '\x7F' ? '?' : c;
  bool drawn = Title(session, "Dateiauswahl");
  if (path->empty()) {
    drawn = drawn && session.At(3, 3, "Keine Datei gew\x84hlt: zebterm sandte einen leeren Pfad (<Esc> in der") &&
            session.At(3, 4, "Auswahl).");
  } else {
    drawn = drawn && session.At(3, 3, "zebterm sandte den Pfad") && session.At(5, 4, shown) &&
            ShowBeginning(session, *path);
  }
  return drawn ? WaitForPage(session) : Turn::Gone;
}

namespace {

// German with its umlauts, as the ZEB68 system prints: CP437, CR LF.
constexpr std::string_view PrintedLines[] = {
    "Gr\x81\xE1\x65 vom ZEB68-Simulator!",  // \x65: the e, which would join the escape before it
    "",
    "Diese Zeilen hat das ZEB68-System Byte f\x81r Byte an den Drucker geschickt.",
    "Umlaute in Codeseite 437: \x84 \x94 \x81 \x8E \x99 \x9A \xE1",
    "Ende des Ausdrucks.",
};

}  // namespace

Turn PrinterPage(Session& session, State& state) {
  const DemoPlaces& places = state.places;
  const std::string where = places.printerIsOwn ? places.printer : "ZEBTERM_LPT1=" + places.printer;
  int rows = 0;
  if (!Title(session, "Drucker") ||
      !session.At(3, 3, "Was das ZEB68-System druckt, schickt es Byte f\x81r Byte (PrintByte) an den") ||
      !session.At(3, 4, "Drucker LPT1 des PCs; PrinterReopen schlie\xE1t den Auftrag ab. zebterm gibt") ||
      !session.At(3, 5, "die Bytes dahin weiter, wohin ZEBTERM_LPT1 zeigt. In dieser Vorf\x81hrung:") ||
      !session.At(3, 7, places.printerIsOwn ? "die Datei" : "wohin Sie es eingestellt haben,") ||
      !HostText(session, 5, 8, where, rows))
    return Turn::Gone;
  const Turn turn = WaitForPage(session, "Eine Taste druckt ein paar Zeilen, <Esc> beendet die Vorf\x81hrung.");
  if (turn != Turn::Next) return turn;
  if (!session.At(1, 25) || !session.Peer().ClearToEndOfLine()) return Turn::Gone;

  auto& peer = session.Peer();
  std::size_t bytes = 0;
  for (std::string_view line : PrintedLines) {
    for (char c : std::string(line) + "\r\n") {
      if (!peer.PrintByte(static_cast<std::uint8_t>(c))) return Turn::Gone;
      ++bytes;
    }
  }
  // Any reply comes only once all that came before it is carried out, so
  // the page tells of the printout only once it is done.
  if (!peer.PrinterReopen() || !peer.GetStatus()) return Turn::Gone;
  state.printed = true;
  const int below = 9 + rows;
  const bool drawn =
      session.At(3, below, std::to_string(std::size(PrintedLines)) + " Zeilen gedruckt (" + std::to_string(bytes) +
                               " Bytes), dann PrinterReopen.") &&
      (places.printerIsOwn
           ? session.At(3, below + 1, "Die Datei bleibt nach der Vorf\x81hrung erhalten; sie ist in Codeseite 437") &&
                 session.At(3, below + 2, "geschrieben wie auf dem ZEB68-System: iconv -f CP437 zeigt die Umlaute.")
           : session.At(3, below + 1, "Sie gingen dahin, wohin ZEBTERM_LPT1 zeigt."));
  return drawn ? WaitForPage(session) : Turn::Gone;
}

}  // namespace zebsim::demo
