#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "packedtext/ByteCopy.h"
#include "packedtext/PackedFormat.h"

namespace packedtext {

// The current line of both converters: a string of capacity 255 that takes
// runs of bytes at once, since the converters move whole runs between the
// format's control bytes. What does not fit is dropped. A UTF-8 line is
// gathered in a larger one, since its 255 characters take up to four bytes each.
template <std::size_t Capacity>
class BasicLineBuffer {
 public:
  void Clear() { length_ = 0; }

  void Append(const std::uint8_t* bytes, std::size_t count) {
    const std::size_t room = Capacity - length_;
    if (count > room) count = room;
    CopyBytes(bytes_.data() + length_, bytes, count);
    length_ += count;
  }

  void Push(std::uint8_t byte) {
    if (length_ < Capacity) bytes_[length_++] = byte;
  }

  void AppendSpaces(std::size_t count) {
    const std::size_t room = Capacity - length_;
    if (count > room) count = room;
    FillBytes(bytes_.data() + length_, Sp, count);
    length_ += count;
  }

  std::size_t Length() const { return length_; }
  std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
  const std::uint8_t* Data() const { return bytes_.data(); }
  std::span<const std::uint8_t> Bytes() const { return {bytes_.data(), length_}; }
  std::string_view View() const { return {reinterpret_cast<const char*>(bytes_.data()), length_}; }

  // The line followed by a line end, ready for one write.
  std::span<const std::uint8_t> WithEnd(std::uint8_t first, std::uint8_t second) {
    bytes_[length_] = first;
    bytes_[length_ + 1] = second;
    return {bytes_.data(), length_ + 2};
  }

 private:
  std::size_t length_ = 0;
  std::array<std::uint8_t, Capacity + 2> bytes_{};  // room for a line end
};

using LineBuffer = BasicLineBuffer<LineCapacity>;

}  // namespace packedtext
