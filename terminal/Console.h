#pragma once

#include <cstdint>
#include <string_view>

#include "common/CountedString.h"
#include "common/Stop.h"
#include "platform/ConsoleDevice.h"
#include "platform/TextScreen.h"

namespace terminal {

// The PC's 80x25 text screen, keyboard and speaker with the rules of the
// BIOS teletype: positions are 1-based, text and blanks take the current
// attribute. The device only shows the screen and delivers keys.
//
// Once the program is stopping, ReadKey returns 0 and Tone returns at once.
// When it is being interrupted (anything but the remote system's own end) the
// picture also stays as it is: writes change nothing. After the remote
// system's end the screen can still be cleared.
class Console {
 public:
  Console(platform::TextScreen& screen, platform::ConsoleDevice& device, common::Stop& stop);

  // The attribute starts as the one under the cursor, without blink.
  void Start();

  void ClearScreen();
  void ClearToEndOfLine();
  void MoveCursor(std::uint8_t column, std::uint8_t row);
  std::uint8_t CursorColumn() const { return screen_.cursorColumn; }
  std::uint8_t CursorRow() const { return screen_.cursorRow; }

  void WriteChar(std::uint8_t byte);
  void WriteText(std::string_view text);
  template <std::size_t N>
  void WriteText(const common::CountedString<N>& text) {
    WriteText(text.View());
  }
  void WriteNumber(std::int32_t value, int width);
  void WriteLine();

  std::uint8_t ReadKey();
  bool KeyPressed();

  void SetDim();
  void SetBright();
  std::uint8_t Attribute() const { return attribute_; }
  void Tone(std::uint16_t hertz, std::uint16_t milliseconds);

  // The program is ending: no key will come any more.
  bool Stopped() const { return stop_.Requested(); }

  // While on, Ctrl-C or Ctrl-Break read as a key stops the program with 255.
  void SetBreakCheck(bool on) { breakCheck_ = on; }

 private:
  void FullScreen();
  void BlankCells(int row, int fromColumn);
  void LineDown();

  platform::TextScreen& screen_;
  platform::ConsoleDevice& device_;
  common::Stop& stop_;
  std::uint8_t attribute_ = platform::DefaultAttribute;
  std::uint8_t pendingScanCode_ = 0;
  bool scanCodePending_ = false;
  bool breakCheck_ = true;
  bool fullScreen_ = false;
};

}  // namespace terminal
