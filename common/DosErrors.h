#pragma once

#include <cstdint>

// DOS error numbers, as the file commands and the converters report them.
namespace common::dos {

inline constexpr std::uint8_t DosOk = 0;
inline constexpr std::uint8_t DosInvalidFunction = 1;
inline constexpr std::uint8_t DosFileNotFound = 2;
inline constexpr std::uint8_t DosPathNotFound = 3;
inline constexpr std::uint8_t DosTooManyOpenFiles = 4;
inline constexpr std::uint8_t DosAccessDenied = 5;
inline constexpr std::uint8_t DosInvalidHandle = 6;
inline constexpr std::uint8_t DosInvalidDrive = 15;
inline constexpr std::uint8_t DosNoMoreFiles = 18;

// A critical error n (what DOS would have asked Abort/Retry/Fail about) fails
// the call with 150 + n instead of prompting.
constexpr std::uint8_t CriticalError(std::uint8_t n) { return static_cast<std::uint8_t>(150 + n); }

inline constexpr std::uint8_t WriteProtected = CriticalError(0);
inline constexpr std::uint8_t NotReady = CriticalError(2);
inline constexpr std::uint8_t PaperOut = CriticalError(9);
inline constexpr std::uint8_t WriteFault = CriticalError(10);
inline constexpr std::uint8_t ReadFault = CriticalError(11);
inline constexpr std::uint8_t GeneralFailure = CriticalError(12);

}  // namespace common::dos
