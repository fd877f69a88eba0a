/*
 * Turns a command line into one conversion and an exit code. Without arguments the names come from
 * prompts; otherwise the options are parsed and exactly two names are required. Either way the
 * input is opened before the output, and Convert joins both to the program's conversion through a
 * probe, a writer and an echo. It leaves outcome, errno and notes in a Run; the caller then
 * flushes the echo, prints the notes and maps the outcome to a message and an exit code.
 */
#include "converters/ConverterRun.h"

#include <clocale>
#include <cstring>
#include <optional>
#include <vector>

#include "converters/BreakSignal.h"
#include "converters/BufferedReader.h"
#include "converters/InputChecks.h"
#include "converters/StreamEcho.h"
#include "platform/posixfile/HostFiles.h"

#ifndef ZEB_VERSION
#define ZEB_VERSION "0"
#endif

namespace converters {

using namespace platform::posixfile;

namespace {

constexpr std::string_view LineEnd = "\n";
constexpr std::string_view NotFound = "Datei nicht vorhanden";
constexpr std::string_view CannotCreate = "Datei kann nicht erzeugt werden";
constexpr std::string_view Bells = "\a\a";
constexpr std::string_view ReadFailed = "Fehler beim Lesen";
constexpr std::string_view WriteFailed = "Fehler beim Schreiben";
constexpr std::string_view LengthNotFilled = "Dateikopf kann nicht geschrieben werden";
constexpr std::string_view StandardInputName = "Standardeingabe";
constexpr std::string_view StandardOutputName = "Standardausgabe";

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Uses a writer of its own for each message, flushed before returning, so nothing stays buffered
// and a failure here affects no later message.
void WriteError(std::string_view text) {
  BufferedWriter err(StandardErrorFd);
  err.Write(text);
  err.Flush();
}

class Dialogue {
 public:
  Dialogue(BufferedReader& in, BufferedWriter& out) : in_(in), out_(out) {}

  void Write(std::string_view text) { out_.Write(text); }

  packedtext::Line Ask(std::string_view prompt) {
    Write(prompt);
    packedtext::Line answer;
    // The prompt has to leave the buffer before the read blocks, or the user would face a silent
    // program.
    out_.Flush();
    // The result is ignored on purpose: at the end of the input the answer stays empty and the
    // caller handles it as an empty name.
    in_.ReadLine(answer);
    return answer;
  }

  // A message, then a wait for Enter that the end of the input cuts short.
  // While standard output carries the converted file, messages go to
  // standard error instead.
  void Tell(std::string_view message, std::string_view tail, bool aside) {
    // A standard output that has already failed would swallow the message, so it is sent to
    // standard error in that case too.
    if (aside || out_.Error() != 0) {
      WriteError(std::string(message) + std::string(tail) + std::string(LineEnd));
    } else {
      Write(message);
      Write(tail);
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

// Where a converted text goes and how the run went.
struct Run {
  const ConverterProgram& program;
  const ConverterOptions& options;
  // Only a view: the name it points to belongs to the caller and must outlive the run.
  std::string_view inputName;
  std::string notes;
  packedtext::ConversionOutcome outcome = packedtext::ConversionOutcome::Done;
  int reason = 0;  // errno of the failure
};

void Convert(Run& run, HostFile& input, HostFile& output, BufferedReader& standardIn, BufferedWriter& echoOut,
             bool echoOn) {
  std::optional<BufferedReader> fileIn;
  std::optional<BufferedWriter> fileOut;
  std::optional<BufferedWriter> standardOut;
  if (!input.standard) fileIn.emplace(input.fd);
  // Standard input has to go through the caller's reader, since that may already hold text it read
  // ahead together with the answers.
  BufferedReader& in = input.standard ? standardIn : *fileIn;
  // Standard output carries the text only when it is not the echo's too.
  BufferedWriter& out = output.standard && echoOut.Fd() == StandardOutputFd ? echoOut
                        : output.standard                                  ? standardOut.emplace(StandardOutputFd)
                                                                           : fileOut.emplace(output.fd);
  StreamEcho echo(echoOut, echoOn, IsTerminal(echoOut.Fd()) ? EchoForm::Glyphs : EchoForm::Bytes);
  // Sits between the reader and the conversion, so the first block can be judged later without
  // reading the input again, which a pipe would not allow.
  FirstBlockProbe probe(in);
  ConverterFiles files{probe, out, echo, run.options, run.notes, run.reason};

  run.outcome = run.program.convert(files).outcome;
  // The flush needs the descriptor still open, so it comes before the close. Both results count,
  // because a write error may show up only when the file is closed.
  const bool flushed = out.Flush() == 0;
  const bool closed = CloseOutput(output);
  CloseFile(input);
  // Only a run that seemed to succeed is turned into a write failure here; an earlier failure
  // keeps its own outcome.
  if (run.outcome == packedtext::ConversionOutcome::Done && !(flushed && closed)) {
    run.outcome = packedtext::ConversionOutcome::WriteFailed;
    if (run.reason == 0) run.reason = out.SystemError() != 0 ? out.SystemError() : errno;
  }
  // An errno the conversion stored itself takes precedence. Otherwise it comes from the reader
  // after a read failure and from the writer in all other cases.
  if (run.reason == 0) {
    run.reason = run.outcome == packedtext::ConversionOutcome::ReadFailed ? in.SystemError() : out.SystemError();
  }
  // Said after the conversion, so it never mixes with the echo.
  const std::string check = run.program.checkInput(probe.FirstBlock(), run.inputName);
  if (!check.empty()) run.notes += std::string(run.program.name) + ": " + check + "\n";
}

void TellNotes(const Run& run) {
  if (!run.notes.empty()) WriteError(run.notes);
}

int RunDialogue(const ConverterProgram& program, const ConverterOptions& options) {
  InstallBreakHandler();
  BufferedReader standardIn(StandardInputFd);
  BufferedWriter standardOut(StandardOutputFd);
  Dialogue dialogue(standardIn, standardOut);

  dialogue.Write(LineEnd);
  dialogue.Write(LineEnd);
  const packedtext::Line inputName = dialogue.Ask(program.prompts.input);
  // An empty name is the standard input, where the text may follow the answers.
  HostFile input = inputName.View().empty() ? StandardInput() : OpenInput(inputName.View());
  if (!input) {
    dialogue.Tell(NotFound, {}, false);
    return ExitDone;
  }
  const packedtext::Line outputName = dialogue.Ask(program.prompts.output);
  // Standard output already holds the prompts, so it cannot take the file.
  HostFile output = outputName.View().empty() ? HostFile{} : CreateOutput(outputName.View(), input.fd);
  if (!output) {
    dialogue.Tell(CannotCreate, Bells, false);
    return ExitDone;
  }

  Run run{program, options, input.standard ? StandardInputName : inputName.View(), {}};
  // When the output is standard output itself, the lines reach it already.
  const bool outputIsScreen = SameObject(output.fd, StandardOutputFd);
  Convert(run, input, output, standardIn, standardOut, !outputIsScreen);
  // The echo goes out before the notes, so on a terminal they appear below the converted lines.
  standardOut.Flush();
  TellNotes(run);
  if (run.outcome == packedtext::ConversionOutcome::Done) return ExitDone;
  dialogue.Tell(FailureText(run.outcome), {}, outputIsScreen);
  return ExitFailed;
}

std::string Reason(int error) {
  // IsTheInput is a marker of the file layer and not a system error, so it needs its own text
  // instead of strerror.
  if (error == IsTheInput) return "ist die Eingabedatei";
  // An unknown reason, 0, is shown as an I/O error, because strerror(0) would describe a success.
  return std::strerror(error != 0 ? error : EIO);
}

// Joins program, file name, message and reason into one line, and returns the exit code so that
// callers can end with it directly.
int Fail(const ConverterProgram& program, std::string_view name, std::string_view what, int error) {
  WriteError(std::string(program.name) + ": " + std::string(name) + ": " + std::string(what) + " (" + Reason(error) +
             ")\n");
  return ExitFailed;
}

int RunArguments(const ConverterProgram& program, const ConverterOptions& options, std::string_view inName,
                 std::string_view outName) {
  InstallBreakHandler();
  std::setlocale(LC_MESSAGES, "");  // the system's reasons in the user's language
  const bool inStandard = inName == "-";
  const bool outStandard = outName == "-";
  const std::string_view inShown = inStandard ? StandardInputName : inName;
  const std::string_view outShown = outStandard ? StandardOutputName : outName;

  HostFile input = inStandard ? StandardInput() : OpenInput(inName);
  if (!input) return Fail(program, inShown, NotFound, input.error);
  HostFile output = outStandard ? StandardOutput(input.fd) : CreateOutput(outName, input.fd);
  if (!output) {
    const int error = output.error;
    CloseFile(input);
    return Fail(program, outShown, CannotCreate, error);
  }

  BufferedReader standardIn(StandardInputFd);
  // Standard output may be carrying the converted file here, so the echo uses standard error.
  BufferedWriter echoOut(StandardErrorFd);
  Run run{program, options, inShown, {}};
  Convert(run, input, output, standardIn, echoOut, options.verbose);
  echoOut.Flush();
  TellNotes(run);
  if (run.outcome == packedtext::ConversionOutcome::Done) return ExitDone;
  const bool reading = run.outcome == packedtext::ConversionOutcome::ReadFailed;
  // A read failure is reported under the input's name; a failed write or an unfilled length field
  // under the output's.
  return Fail(program, reading ? inShown : outShown, FailureText(run.outcome), run.reason);
}

int Usage(const ConverterProgram& program) {
  // If the help text had no line feed, npos + 1 would wrap to 0 and the usage part would simply be
  // empty.
  const std::string_view usage = program.help.substr(0, program.help.find('\n') + 1);
  WriteError(std::string(usage) + "Mehr mit: " + std::string(program.name) + " --help\n");
  return ExitUsage;
}

}  // namespace

int RunConverter(int argc, char** argv, const ConverterProgram& program) {
  ConverterOptions options;
  std::vector<std::string_view> names;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone dash is a name, and after a double dash everything is: "-- -v out" yields the names
    // "-v" and "out", with verbose left off.
    if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
      names.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "--help") {
      BufferedWriter out(StandardOutputFd);
      out.Write(program.help);
      // Takes effect at once, so arguments further right are not looked at, while an unknown
      // option further left has already ended the run. The flush decides the exit code, since the
      // text may still be buffered until then.
      return out.Flush() == 0 ? ExitDone : ExitFailed;
    } else if (arg == "--version") {
      BufferedWriter out(StandardOutputFd);
      out.Write(std::string(program.name) + " (zebterm) " ZEB_VERSION "\n");
      return out.Flush() == 0 ? ExitDone : ExitFailed;
    } else if (arg == "-v") {
      options.verbose = true;
    } else if (arg == "--utf8") {
      options.utf8 = true;
      // The last charset option wins for plain text: after "--utf8 --cp437" the charset is Cp437,
      // though options.utf8 stays true.
      options.plain.charset = packedtext::Charset::Utf8;
    } else if (program.readsPlainText && arg == "--cp437") {
      options.plain.charset = packedtext::Charset::Cp437;
    } else if (program.readsPlainText && arg == "--cr") {
      options.plain.ends = packedtext::LineEnds::Cr;
    } else if (program.readsPlainText && arg == "--lf") {
      options.plain.ends = packedtext::LineEnds::Lf;
    } else {
      WriteError(std::string(program.name) + ": unbekannte Option " + std::string(arg) + "\n");
      return Usage(program);
    }
  }
  // Tests argc and not names, so a call with options alone, such as "-v", gets the usage message
  // instead of the dialogue.
  if (argc <= 1) return RunDialogue(program, options);
  if (names.size() != 2) return Usage(program);
  return RunArguments(program, options, names[0], names[1]);
}

}  // namespace converters
