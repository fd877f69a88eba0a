#include "converters/ConverterRun.h"

#include <optional>

#include "converters/BreakSignal.h"
#include "converters/BufferedReader.h"
#include "converters/StreamEcho.h"
#include "platform/posixfile/HostFiles.h"

namespace converters {

using namespace platform::posixfile;

namespace {

constexpr std::string_view LineEnd = "\n";
constexpr std::string_view NotFound = "Datei nicht vorhanden";
constexpr std::string_view CannotCreate = "Datei kann nicht erzeugt werden\a\a";
constexpr std::string_view ReadFailed = "Fehler beim Lesen";
constexpr std::string_view WriteFailed = "Fehler beim Schreiben";
constexpr std::string_view LengthNotFilled = "Dateikopf kann nicht geschrieben werden";

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;

class Dialogue {
 public:
  Dialogue(BufferedReader& in, BufferedWriter& out) : in_(in), out_(out) {}

  void Write(std::string_view text) { out_.Write(text); }

  packedtext::Line Ask(std::string_view prompt) {
    Write(prompt);
    packedtext::Line answer;
    out_.Flush();
    in_.ReadLine(answer);
    return answer;
  }

  // A message, then a wait for Enter that the end of the input cuts short.
  // While standard output carries the converted file, messages go to
  // standard error instead.
  void Tell(std::string_view message, bool aside) {
    if (aside || out_.Error() != 0) {
      BufferedWriter err(StandardErrorFd);
      err.Write(message);
      err.Write(LineEnd);
      err.Flush();
    } else {
      Write(message);
      Write(LineEnd);
      out_.Flush();
    }
    packedtext::Line ignored;
    in_.ReadLine(ignored);
  }

 private:
  BufferedReader& in_;
  BufferedWriter& out_;
};

std::string_view FailureText(packedtext::ConversionOutcome outcome) {
  switch (outcome) {
    case packedtext::ConversionOutcome::ReadFailed:
      return ReadFailed;
    case packedtext::ConversionOutcome::WriteFailed:
      return WriteFailed;
    case packedtext::ConversionOutcome::LengthNotFilled:
      return LengthNotFilled;
    case packedtext::ConversionOutcome::Done:
      break;
  }
  return {};
}

packedtext::ConversionOutcome Convert(HostFile& input, HostFile& output, BufferedReader& standardIn,
                                      BufferedWriter& standardOut, bool echoOn, Conversion convert) {
  std::optional<BufferedReader> fileIn;
  std::optional<BufferedWriter> fileOut;
  if (!input.standard) fileIn.emplace(input.fd);
  if (!output.standard) fileOut.emplace(output.fd);
  BufferedWriter& out = output.standard ? standardOut : *fileOut;
  StreamEcho echo(standardOut, echoOn, IsTerminal(StandardOutputFd) ? EchoForm::Glyphs : EchoForm::Bytes);
  ConverterFiles files{input.standard ? static_cast<packedtext::ByteSource&>(standardIn) : *fileIn, out, echo};

  packedtext::ConversionOutcome outcome = convert(files).outcome;
  const bool flushed = out.Flush() == 0;
  const bool closed = CloseOutput(output);
  CloseFile(input);
  if (outcome == packedtext::ConversionOutcome::Done && !(flushed && closed)) {
    outcome = packedtext::ConversionOutcome::WriteFailed;
  }
  return outcome;
}

}  // namespace

int RunConverter(const ConverterPrompts& prompts, Conversion convert) {
  InstallBreakHandler();
  BufferedReader standardIn(StandardInputFd);
  BufferedWriter standardOut(StandardOutputFd);
  Dialogue dialogue(standardIn, standardOut);

  dialogue.Write(LineEnd);
  dialogue.Write(LineEnd);
  const packedtext::Line inputName = dialogue.Ask(prompts.input);
  HostFile input = OpenInput(inputName.View());
  if (!input) {
    dialogue.Tell(NotFound, false);
    return ExitDone;
  }
  const packedtext::Line outputName = dialogue.Ask(prompts.output);
  HostFile output = CreateOutput(outputName.View(), input.fd);
  if (!output) {
    dialogue.Tell(CannotCreate, false);
    return ExitDone;
  }

  // When the output is standard output itself, the lines reach it already.
  const bool outputIsScreen = output.standard || SameObject(output.fd, StandardOutputFd);
  const packedtext::ConversionOutcome outcome =
      Convert(input, output, standardIn, standardOut, !outputIsScreen, convert);
  standardOut.Flush();
  if (outcome == packedtext::ConversionOutcome::Done) return ExitDone;
  dialogue.Tell(FailureText(outcome), outputIsScreen);
  return ExitFailed;
}

}  // namespace converters
