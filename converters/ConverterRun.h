#pragma once

#include <string_view>

#include "converters/BufferedWriter.h"
#include "converters/StreamEcho.h"
#include "packedtext/ByteStreams.h"

namespace converters {

// What a conversion gets: the opened input, the created output, the echo.
struct ConverterFiles {
  packedtext::ByteSource& input;
  BufferedWriter& output;
  StreamEcho& echo;
};

using Conversion = packedtext::ConversionResult (*)(ConverterFiles& files);

struct ConverterPrompts {
  std::string_view input;
  std::string_view output;
};

// The dialogue both converters share, over standard input and output: ask
// for the two names, open and create, convert, report. Returns the exit code:
// 0, also when a file cannot be opened or created; 1 when the conversion
// failed to read or write.
int RunConverter(const ConverterPrompts& prompts, Conversion convert);

}  // namespace converters
