/*
 * Holds short text inside the object itself, as a fixed array and a one-byte count, with no heap
 * memory. Every added byte passes through the one-byte Append, which alone enforces the capacity.
 * Clearing and shortening move only the count, and the view and the comparisons ignore the bytes
 * behind it.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace common {

// A length byte and at most N bytes. Storing a longer text keeps its first N
// bytes without notice: this is how every string crosses the serial line.
template <std::size_t N>
class CountedString {
  static_assert(N >= 1 && N <= 255, "the length must fit one byte");

 public:
  static constexpr std::size_t Capacity = N;

  constexpr CountedString() = default;
  constexpr CountedString(std::string_view text) { Assign(text); }  // NOLINT(google-explicit-constructor)

  constexpr void Assign(std::string_view text) {
    length_ = 0;
    Append(text);
  }

  constexpr void Append(std::string_view text) {
    for (char c : text) Append(static_cast<std::uint8_t>(c));
  }

  constexpr void Append(std::uint8_t byte) {
    // With N = 3, appending "abcd" leaves "abc". The count stops at N, at most 255, so it cannot
    // wrap.
    if (length_ < N) bytes_[length_++] = static_cast<char>(byte);
  }

  constexpr void Clear() { length_ = 0; }
  constexpr void PopBack() {
    if (length_ > 0) --length_;
  }

  constexpr std::uint8_t Length() const { return length_; }
  constexpr bool Empty() const { return length_ == 0; }
  constexpr bool Full() const { return length_ == N; }
  constexpr std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
  // Needs a string that is not empty, as the index is the length less one.
  constexpr std::uint8_t Back() const { return static_cast<std::uint8_t>(bytes_[length_ - 1]); }
  // Points into this object, so it must not outlive it.
  constexpr std::string_view View() const { return {bytes_.data(), length_}; }

  template <std::size_t M>
  constexpr bool operator==(const CountedString<M>& other) const {
    return View() == other.View();
  }
  constexpr bool operator==(std::string_view other) const { return View() == other; }

 private:
  std::uint8_t length_ = 0;
  std::array<char, N> bytes_{};
};

}  // namespace common
