#pragma once

#include <string>
#include <string_view>

#include "converters/BufferedWriter.h"
#include "converters/StreamEcho.h"
#include "packedtext/ByteStreams.h"
#include "packedtext/PlainCharset.h"

namespace converters {

// What the command line asked for.
struct ConverterOptions {
  bool verbose = false;
  bool utf8 = false;  // zebtoasc: write UTF-8 with LF line ends
  packedtext::PlainForm plain;  // asctozeb: how the plain text is to be read
};

// What a conversion gets: the opened input, the created output, the echo,
// and where it leaves what the user should hear of afterwards.
struct ConverterFiles {
  packedtext::ByteSource& input;
  BufferedWriter& output;
  StreamEcho& echo;
  const ConverterOptions& options;
  std::string& notes;  // lines for standard error once the conversion is over
  int& reason;         // errno of a failure the conversion met beside input and output
};

using Conversion = packedtext::ConversionResult (*)(ConverterFiles& files);

struct ConverterPrompts {
  std::string_view input;
  std::string_view output;
};

struct ConverterProgram {
  std::string_view name;
  ConverterPrompts prompts;
  std::string_view help;  // for --help; its first line is the usage line
  bool readsPlainText;    // takes --cp437, --cr and --lf
  Conversion convert;
  // Why the input was not what it seemed, from its first block; empty when it was.
  std::string (*checkInput)(std::span<const std::uint8_t> firstBlock, std::string_view name);
};

// Without arguments, the dialogue both converters share, over standard
// input and output: ask for the two names, open and create, convert,
// report; the exit code is 0, also when a file cannot be opened or
// created, and 1 when the conversion failed to read or write.
// With arguments, `[OPTIONS] IN OUT` (- for a standard stream): no
// prompts, messages on standard error with the system's reason; exit code
// 0 or 1, and 2 for a command line that is not understood.
int RunConverter(int argc, char** argv, const ConverterProgram& program);

}  // namespace converters
