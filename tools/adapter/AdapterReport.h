#pragma once

#include <cstdint>

// What the adapter interposer and the simulator's adapter line share: the
// environment that switches the interposer on, and the datagram it sends for
// every modem-line request and serial-flag change. Both ends are built from
// this one header in one build, so the datagram needs no versioning.
namespace adapter {

// The device to model, by path; the interposer matches descriptors by the
// device number behind it. Unset: the interposer does nothing at all.
inline constexpr const char* DeviceVariable = "ZEB_ADAPTER_DEVICE";
// A Unix datagram socket that receives the reports; unset: none are sent.
inline constexpr const char* ReportVariable = "ZEB_ADAPTER_REPORT";
// Milliseconds (fractions allowed) that each modem-line request takes.
inline constexpr const char* ModemMsVariable = "ZEB_ADAPTER_MODEM_MS";
inline constexpr double DefaultModemMs = 1.0;
// `accept` (default): TIOCGSERIAL/TIOCSSERIAL work; `refuse-set`: TIOCSSERIAL
// fails with EINVAL; `refuse`: both fail with EINVAL.
inline constexpr const char* SerialVariable = "ZEB_ADAPTER_SERIAL";

enum class ReportKind : std::uint32_t {
  // A TIOCMBIS/TIOCMBIC/TIOCMSET: before and after are TIOCM_ bits.
  ModemLines = 1,
  // An accepted TIOCSSERIAL: before and after are serial_struct flags.
  SerialFlags = 2,
};

struct Report {
  std::uint32_t magic;
  // Counts from 0 in each process: a gap means a report was lost.
  std::uint32_t sequence;
  ReportKind kind;
  std::uint32_t before;
  std::uint32_t after;
  std::uint32_t pid;
  // CLOCK_MONOTONIC when the change took effect (the end of the request).
  std::int64_t monotonicNs;
};

inline constexpr std::uint32_t ReportMagic = 0x5A454241;

}  // namespace adapter
