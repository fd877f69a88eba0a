/*
 * Takes a session from the command line to the exit code. Run reads the port settings, shows the
 * title, connects and then enters a loop that receives one byte at a time and either obeys it as a
 * control code or displays it. Endings travel through the shared stop value: Run and the loop look
 * at it after steps that can wait, and what it holds becomes the exit code. The other objects are
 * held by reference in parts_, so they must outlive the Terminal.
 */
#include "terminal/Terminal.h"

#include <array>
#include <optional>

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

// The handler captures this, so the Terminal must stay alive and at its address for as long as the
// Quit command can be dispatched.
Terminal::Terminal(Parts parts) : parts_(std::move(parts)) {
  parts_.commands.Serve(common::CommandCode::Quit, "Quit", "", [this] { parts_.stop.Quit(); });
}

int Terminal::Run(std::string_view commandTail) {
  common::Stop& stop = parts_.stop;
  parts_.console.Start();
  if (parts_.openPrinter) parts_.openPrinter();
  std::optional<serial::PortSettings> settings = serial::ReadPortSettings(commandTail);
  if (!settings) {
    RefuseParameter();
    return stop.ExitCode();
  }
  // Stored before ShowTitle, which prints the port name and the baud text from there.
  parts_.settings = *settings;
  ShowTitle();
  if (stop.Requested()) return stop.ExitCode();
  const bool connected = parts_.link.Connect();
  // Keys typed during the handshake, and the scan code of an extended key
  // whose first half the title took, are no answer to anything.
  DiscardKeys();
  // Comes before the result of Connect is used, so a handshake ended by a stop request returns
  // without the advice on cables and baud rates.
  if (stop.Requested()) return stop.ExitCode();
  if (!connected) {
    WriteAdvice();
    return stop.ExitCode();
  }
  parts_.keyboard.ClearPendingLetters();
  parts_.console.SetBreakCheck(false);
  RunTerminal();
  if (stop.Reason() == common::StopReason::Quit) parts_.console.ClearScreen();
  return stop.ExitCode();
}

void Terminal::DiscardKeys() {
  while (parts_.console.KeyPressed()) parts_.console.ReadKey();
}

void Terminal::RefuseParameter() {
  Console& console = parts_.console;
  console.WriteChar(Bel);
  console.WriteLine();
  console.WriteChar(Bel);
  console.WriteLine();
  console.WriteText("Parameter nicht erlaubt");
  console.WriteLine();
  console.WriteLine();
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
  // The literal is split because the c after \x81 is a hex digit and would be drawn into the
  // escape.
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

// After a break the loop begins afresh, as after the handshake: a letter
// still owed to the remote system belongs to the session that was cut, but
// keys typed while the line was away are the user's and stay.
void Terminal::RunTerminal() {
  serial::SerialLink& link = parts_.link;
  while (!parts_.stop.Requested()) {
    const std::uint8_t byte = link.ReceiveByte();
    if (parts_.stop.Requested()) break;  // no byte came
    // On a broken line the value in byte is not acted on, so it can neither reach the screen nor
    // start a command.
    if (!link.Broken()) Act(byte);
    // Asked a second time because Act may itself use the link: PrintByte, for one, receives its
    // own byte, and the break can come there.
    if (link.Broken()) {
      link.BeginAfresh();
      parts_.keyboard.ClearPendingLetters();
    }
  }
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
      parts_.stop.Quit();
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
  // With the cursor in row 23 this clears from row 24 through ScreenRows; in the last row the loop
  // does not run. Columns and rows count from 1, and each MoveCursor shifts the cursor, hence the
  // return to the saved position at the end.
  for (int below = row + 1; below <= platform::ScreenRows; ++below) {
    console.MoveCursor(1, static_cast<std::uint8_t>(below));
    console.ClearToEndOfLine();
  }
  console.MoveCursor(column, row);
}

}  // namespace terminal
