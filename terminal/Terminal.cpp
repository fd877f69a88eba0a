#include "terminal/Terminal.h"

#include <array>

#include "common/ControlCodes.h"

namespace terminal {

using namespace common::ascii;

namespace {

constexpr std::uint16_t BellHertz = 1000;
constexpr std::uint16_t BellMilliseconds = 100;

constexpr std::array<std::string_view, 8> Advice = {
    "Es ist keine Verbindung zu Ihrem ZEB68-System entstanden!",
    "",
    "M\x94gliche Ursachen :                 Abhilfe :",
    " - ZEB68 war eingeschaltet           - Aus- und Einschalten",
    " - Kabel defekt                      - Kontrollieren",
    " - falsche Schnittstelle             - anderes Programm benutzen",
    " - falsche Baudrate                  - Parameter anders setzen",
    " - kein ZEB68-System                 - System kaufen",
};

}  // namespace

Terminal::Terminal(Parts parts) : parts_(std::move(parts)) {
  parts_.commands.Serve(common::CommandCode::Quit, "Quit", "", [this] { quit_ = true; });
}

void Terminal::Run(std::string_view commandTail) {
  parts_.console.Start();
  if (parts_.openPrinter) parts_.openPrinter();
  serial::ReadPortSettings(parts_.settings, commandTail, parts_.console, parts_.exit);
  ShowTitle();
  if (!parts_.link.Connect()) {
    WriteAdvice();
    parts_.exit.Exit(0);
  }
  parts_.keyboard.ClearPendingLetters();
  quit_ = false;
  parts_.console.SetBreakCheck(false);
  RunTerminal();
  parts_.console.ClearScreen();
  parts_.exit.Exit(0);
}

void Terminal::ShowTitle() {
  Console& console = parts_.console;
  console.ClearScreen();
  console.WriteText("                     ZEB 68  Terminalprogramm");
  console.WriteLine();
  console.WriteLine();
  console.WriteText("                          Version ");
  console.WriteText("4.0");
  console.WriteLine();
  console.WriteLine();
  console.WriteText("                          ");
  console.WriteText(parts_.settings.portName);
  console.WriteText(" / ");
  console.WriteText(parts_.settings.baudText);
  console.WriteText(" Baud");
  console.WriteLine();
  console.WriteLine();
  console.WriteText("                 Wenn bereit, <Taste> dr\x81" "cken");
  console.ReadKey();
}

void Terminal::WriteAdvice() {
  Console& console = parts_.console;
  console.WriteLine();
  for (std::string_view line : Advice) {
    console.WriteText(line);
    console.WriteLine();
  }
}

void Terminal::RunTerminal() {
  do {
    Act(parts_.link.ReceiveByte());
  } while (!quit_);
}

void Terminal::Act(std::uint8_t byte) {
  switch (byte) {
    case Vt:
      ClearToEndOfScreen();
      break;
    case Ff:
      parts_.console.ClearScreen();
      break;
    case So:
      quit_ = true;
      break;
    case Dc1:
      parts_.commands.DispatchExtendedCommand();
      break;
    case Dc2:
      parts_.keyboard.AnswerKeyPoll();
      break;
    case Dc3:
      parts_.keyboard.AnswerKeyRequest();
      break;
    case Gs:
      parts_.console.ClearToEndOfLine();
      break;
    default:
      DisplayByte(byte);
      break;
  }
}

void Terminal::DisplayByte(std::uint8_t byte) {
  if (byte == Bel) {
    parts_.console.Tone(BellHertz, BellMilliseconds);
  } else {
    parts_.console.WriteChar(byte);
  }
}

void Terminal::ClearToEndOfScreen() {
  Console& console = parts_.console;
  const std::uint8_t column = console.CursorColumn();
  const std::uint8_t row = console.CursorRow();
  console.ClearToEndOfLine();
  for (int below = row + 1; below <= platform::ScreenRows; ++below) {
    console.MoveCursor(1, static_cast<std::uint8_t>(below));
    console.ClearToEndOfLine();
  }
  console.MoveCursor(column, row);
}

}  // namespace terminal
