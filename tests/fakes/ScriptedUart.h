#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "common/Stop.h"
#include "platform/Uart8250.h"
#include "platform/UartPorts.h"

namespace fakes {

// Plays the remote system on the register level and records every access.
// When the code under test waits for a byte that the script will never send,
// the program is stopped as a host failure with ScriptUsedUp as its exit code.
class ScriptedUart : public platform::UartPorts {
 public:
  static constexpr int ScriptUsedUp = -1;

  explicit ScriptedUart(common::Stop& stop) : stop_(stop) {}

  enum class Op { In, Out, DisableInterrupts, EnableInterrupts, ShiftState };
  struct Access {
    Op op;
    std::uint16_t port = 0;
    std::uint8_t value = 0;
    bool operator==(const Access&) const = default;
  };

  // Bytes the remote system sends, in order.
  void Send(std::initializer_list<std::uint8_t> bytes) { incoming_.insert(incoming_.end(), bytes.begin(), bytes.end()); }
  void Send(const std::vector<std::uint8_t>& bytes) { incoming_.insert(incoming_.end(), bytes.begin(), bytes.end()); }
  // The line breaks here (the device goes away and comes back): the status
  // read that reaches this point shows the break once, then the bytes after it follow.
  void SendBreak() { incoming_.push_back(BreakMark); }
  // Called with every byte the PC transmits; may queue the remote system's answer.
  void OnTransmit(std::function<void(std::uint8_t)> responder) { responder_ = std::move(responder); }
  void SetShiftState(std::uint8_t state) { shiftState_ = state; }
  // The user holds the abort chord once the line has been silent this long.
  void HoldChordAfterSilentReads(int reads) { chordAfter_ = reads; }
  // Stop recording register accesses (long byte streams).
  void SetRecording(bool on) { recording_ = on; }

  const std::vector<std::uint8_t>& Transmitted() const { return transmitted_; }
  const std::vector<Access>& Accesses() const { return accesses_; }
  std::size_t Pending() const { return incoming_.size(); }
  void ClearRecords() {
    transmitted_.clear();
    accesses_.clear();
  }

  std::uint8_t In(std::uint16_t port) override {
    std::uint8_t value = Read(port & 7);  // every COM base is a multiple of 8
    Record({Op::In, port, value});
    return value;
  }
  void Out(std::uint16_t port, std::uint8_t value) override {
    Record({Op::Out, port, value});
    Write(port & 7, value);
  }
  void DisableInterrupts() override { Record({Op::DisableInterrupts}); }
  void EnableInterrupts() override { Record({Op::EnableInterrupts}); }
  std::uint8_t ShiftState() override {
    Record({Op::ShiftState, 0, shiftState_});
    return shiftState_;
  }

  // The longest run of empty status reads before the script is taken as done:
  // longer than a whole handshake.
  void SetSilentReadLimit(int reads) { silentReadLimit_ = reads; }

 private:
  std::uint8_t Read(int offset) {
    using namespace platform::uart8250;
    if (offset == DataRegister && !latched_) {
      if (incoming_.empty() || incoming_.front() == BreakMark) return 0;
      auto byte = static_cast<std::uint8_t>(incoming_.front());
      incoming_.pop_front();
      return byte;
    }
    if (offset == LineStatusRegister) {
      if (!incoming_.empty() && incoming_.front() == BreakMark) {
        incoming_.pop_front();
        silentReads_ = 0;
        return LineStatusBreak | LineStatusTransmitHoldingEmpty |
               (incoming_.empty() || incoming_.front() == BreakMark ? 0 : LineStatusDataReady);
      }
      if (!incoming_.empty()) {
        silentReads_ = 0;
        return LineStatusDataReady | LineStatusTransmitHoldingEmpty;
      }
      if (++silentReads_ > silentReadLimit_) stop_.HostFailure(ScriptUsedUp);
      if (chordAfter_ >= 0 && silentReads_ >= chordAfter_) shiftState_ = platform::uart8250::AbortChord;
      return LineStatusTransmitHoldingEmpty;
    }
    return 0;
  }

  void Write(int offset, std::uint8_t value) {
    using namespace platform::uart8250;
    if (offset == LineControlRegister) latched_ = (value & LineControlDivisorLatch) != 0;
    if (offset == DataRegister && !latched_) {
      transmitted_.push_back(value);
      if (responder_) responder_(value);
    }
  }

  void Record(const Access& access) {
    if (recording_) accesses_.push_back(access);
  }

  static constexpr int BreakMark = -1;

  common::Stop& stop_;
  std::deque<int> incoming_;  // bytes, and BreakMark
  std::vector<std::uint8_t> transmitted_;
  std::vector<Access> accesses_;
  std::function<void(std::uint8_t)> responder_;
  std::uint8_t shiftState_ = 0;
  bool latched_ = false;
  bool recording_ = true;
  int silentReads_ = 0;
  int chordAfter_ = -1;
  int silentReadLimit_ = 200000;
};

}  // namespace fakes
