#pragma once

#include "packedtext/ByteStreams.h"
#include "platform/posixfile/BufferedWriter.h"

namespace platform::posixfile {

// Shows converted lines on standard output with Linux line ends. Once
// standard output fails (the reader of a pipe went away) the echo stays
// quiet; the conversion itself goes on.
class StreamEcho : public packedtext::LineEcho {
 public:
  StreamEcho(BufferedWriter& out, bool enabled) : out_(out), enabled_(enabled) {}

  void Show(std::string_view line) override {
    if (!enabled_) return;
    if (out_.Write(line) != 0 || out_.Write(std::string_view("\n")) != 0) enabled_ = false;
  }

 private:
  BufferedWriter& out_;
  bool enabled_;
};

}  // namespace platform::posixfile
