#pragma once

#include <cstdint>

// Register layout of the 8250 family, shared by the line driver and by
// anything that emulates the chip.
namespace platform::uart8250 {

inline constexpr std::uint16_t DataRegister = 0;           // receive / transmit; divisor low while latched
inline constexpr std::uint16_t InterruptEnableRegister = 1; // divisor high while latched
inline constexpr std::uint16_t LineControlRegister = 3;
inline constexpr std::uint16_t ModemControlRegister = 4;
inline constexpr std::uint16_t LineStatusRegister = 5;

inline constexpr std::uint8_t LineControlDivisorLatch = 0x80;
inline constexpr std::uint8_t LineControl8N1 = 0x03;

inline constexpr std::uint8_t ModemControlDtr = 0x01;
inline constexpr std::uint8_t ModemControlRts = 0x02;
inline constexpr std::uint8_t ModemControlLinesUp = ModemControlDtr | ModemControlRts;

inline constexpr std::uint8_t LineStatusDataReady = 0x01;
inline constexpr std::uint8_t LineStatusTransmitHoldingEmpty = 0x20;
// The line was broken since the register was last read; reading clears it.
inline constexpr std::uint8_t LineStatusBreak = 0x10;

inline constexpr std::uint8_t ShiftRight = 0x01;
inline constexpr std::uint8_t ShiftLeft = 0x02;
inline constexpr std::uint8_t ShiftCtrl = 0x04;
inline constexpr std::uint8_t AbortChord = ShiftRight | ShiftLeft | ShiftCtrl;

}  // namespace platform::uart8250
