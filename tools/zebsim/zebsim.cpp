// zebsim: plays a ZEB68 system for zebterm, on a pseudo terminal, in this
// terminal. Without a script it shows a guided tour of what zebterm does.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/sim/RemotePeer.h"
#include "tools/zebsim/Demo.h"
#include "tools/zebsim/DemoPlaces.h"
#include "tools/zebsim/Script.h"
#include "tools/zebsim/Session.h"
#include "tools/zebsim/TerminalChild.h"

#ifndef ZEBSIM_ZEBTERM_FROM_HERE
// A path relative to zebsim's own directory, which FindZebterm puts in front; the build can define
// another.
#define ZEBSIM_ZEBTERM_FROM_HERE "zebterm"
#endif
#ifndef ZEBSIM_SHIM_FROM_HERE
#define ZEBSIM_SHIM_FROM_HERE "libzebadapter.so"
#endif

namespace {

using namespace std::chrono_literals;

// Read in a signal handler, hence the type. 0 means no child, before the start and after the final
// Wait.
volatile sig_atomic_t zebtermPid = 0;

// Closing the window or a kill reaches zebterm too, which then puts the terminal back.
void PassOn(int signalNumber) {
  // The test matters: kill with pid 0 would signal the simulator's whole process group.
  if (zebtermPid > 0) kill(static_cast<pid_t>(zebtermPid), signalNumber);
}

// Empty strings mean not given. The adapter's numbers stay text until AdapterFrom checks them.
struct Options {
  std::string zebterm;
  std::string script;
  std::string log;
  std::vector<std::string> zebtermArguments;
  // The modelled USB adapter; no adapter: the bare pty.
  std::string adapter;
  std::string modemMs = "1";
  std::string latencyMs = "0";
  std::string baud = "0";
  std::string serial = "accept";
};

constexpr const char* Usage =
    "Aufruf: zebsim [--zebterm PROGRAMM] [--script DATEI] [--log DATEI] [-- PARAMETER FÜR ZEBTERM]\n"
    "              [--adapter free|level|edge [--modem-ms MS] [--latency-ms MS] [--baud N]\n"
    "               [--serial accept|refuse-set|refuse]]\n"
    "Startet zebterm in diesem Terminal und spielt am anderen Ende der Leitung ein ZEB68-System:\n"
    "ohne --script eine Vorführung, mit --script die Schritte der Datei. Die Vorführung schreibt\n"
    "und druckt in frische temporäre Verzeichnisse, wo ZEBTERM_DRIVE_C und ZEBTERM_LPT1 nicht\n"
    "gesetzt sind; den Ausdruck behält sie und nennt ihn am Ende. --log schreibt jeden Schritt\n"
    "und jede Antwort von zebterm in eine Datei. --adapter legt einen nachgebildeten\n"
    "USB-Seriell-Adapter dazwischen (Modemleitungen, Takt, Latenz-Timer).\n";

// Everything after -- goes to zebterm unread. An unknown option or one without its value gives
// false; of a repeated option the last value counts.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--") {
      options.zebtermArguments.assign(argv + i + 1, argv + argc);
      return true;
    }
    std::string* value = argument == "--zebterm" ? &options.zebterm
                         : argument == "--script" ? &options.script
                         : argument == "--log"    ? &options.log
                         : argument == "--adapter"    ? &options.adapter
                         : argument == "--modem-ms"   ? &options.modemMs
                         : argument == "--latency-ms" ? &options.latencyMs
                         : argument == "--baud"       ? &options.baud
                         : argument == "--serial"     ? &options.serial
                                                  : nullptr;
    if (value == nullptr || i + 1 == argc) return false;
    *value = argv[++i];
  }
  return true;
}

// /opt/bin/zebsim gives /opt/bin, and a bare zebsim gives the current directory.
std::string Directory(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// zebterm where the build put it, else beside zebsim, else on the PATH.
std::string FindZebterm(const char* argv0) {
  char self[PATH_MAX];
  // readlink writes no closing null, so the string is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  // Without /proc, argv[0] helps only if it has a slash; a bare name was found on the PATH and
  // does not tell where.
  std::string here = length > 0 ? Directory(std::string(self, static_cast<std::size_t>(length)))
                     : std::strchr(argv0, '/') != nullptr ? Directory(argv0)
                                                          : std::string();
  if (!here.empty()) {
    for (std::string candidate : {here + "/" + ZEBSIM_ZEBTERM_FROM_HERE, here + "/zebterm"}) {
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  // Having no slash, this name makes the child search the PATH with execvp.
  return "zebterm";
}

// The interposer where the build put it, else beside zebsim.
std::string FindShim() {
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string here = length > 0 ? Directory(std::string(self, static_cast<std::size_t>(length))) : std::string(".");
  std::string built = here + "/" + ZEBSIM_SHIM_FROM_HERE;
  // The fallback is not tested here, so the path returned may not exist.
  return access(built.c_str(), R_OK) == 0 ? built : here + "/libzebadapter.so";
}

// The whole text must be a number of at least 0. Fractions pass, and NaN fails the comparison.
bool Number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && value >= 0;
}

// The adapter model the options ask for; false with a message when they are wrong.
bool AdapterFrom(const Options& options, sim::AdapterModel& model) {
  auto remote = sim::ParseRemote(options.adapter);
  double modemMs = 0, latencyMs = 0, baud = 0;
  if (!remote || !Number(options.modemMs, modemMs) || !Number(options.latencyMs, latencyMs) ||
      !Number(options.baud, baud) ||
      (options.serial != "accept" && options.serial != "refuse-set" && options.serial != "refuse")) {
    std::fputs(Usage, stderr);
    return false;
  }
  model.remote = *remote;
  model.modemMs = modemMs;
  // The cast cuts fractions off: 1.9 becomes 1.
  model.latencyMs = static_cast<int>(latencyMs);
  model.baud = static_cast<int>(baud);
  model.serial = options.serial;
  model.shim = FindShim();
  return true;
}

// After the session has ended zebterm ends by itself; one that does not is stopped.
bool AwaitEnd(zebsim::TerminalChild& zebterm) {
  // 250 sleeps of 20 ms make about 5 seconds; Running also reaps the child as soon as it ends.
  for (auto waited = 0ms; waited < 5000ms && zebterm.Running(); waited += 20ms) usleep(20'000);
  if (!zebterm.Running()) return true;
  zebterm.Terminate();
  return false;
}

// Returns 2 for a bad script, log or adapter option, 1 when the start or the session fails, and
// otherwise zebterm's own exit code.
int Run(const Options& options, const char* argv0) {
  zebsim::Script script;
  if (!options.script.empty()) {
    // Loaded before zebterm takes over the terminal, so a script error prints on an undisturbed
    // screen and nothing is started.
    script = zebsim::LoadScript(options.script);
    if (!script.error.empty()) {
      std::string where = options.script + (script.errorLine > 0 ? ":" + std::to_string(script.errorLine) : "");
      std::fprintf(stderr, "zebsim: %s: %s\n", where.c_str(), script.error.c_str());
      return 2;
    }
  }
  std::FILE* log = nullptr;
  if (!options.log.empty() && (log = std::fopen(options.log.c_str(), "w")) == nullptr) {
    std::fprintf(stderr, "zebsim: %s: %s\n", options.log.c_str(), std::strerror(errno));
    return 2;
  }
  std::string problem;
  sim::AdapterModel model;
  // Without --adapter the other adapter options are neither checked nor used.
  if (!options.adapter.empty() && !AdapterFrom(options, model)) return 2;
  auto peerHolder = options.adapter.empty() ? std::make_unique<sim::RemotePeer>() : std::make_unique<sim::RemotePeer>(model);
  sim::RemotePeer& peer = *peerHolder;
  if (!peer.Ok()) {
    std::fprintf(stderr, "zebsim: %s\n", peer.Line().Failure().c_str());
    return 1;
  }
  // Ctrl-C reaches every process in the terminal's foreground group, so the simulator has to
  // ignore it to outlive the key press; the child undoes this in Exec.
  signal(SIGINT, SIG_IGN);  // Ctrl-C belongs to zebterm
  signal(SIGQUIT, SIG_IGN);
  signal(SIGTERM, PassOn);
  signal(SIGHUP, PassOn);

  // zebterm inherits the interposer and its settings.
  if (peer.Line().Adapter() != nullptr) {
    // Has to happen before Start, because the child gets its copy of the environment at the fork.
    for (const auto& [name, value] : peer.Line().Adapter()->Environment()) setenv(name.c_str(), value.c_str(), 1);
  }
  // The demo writes and prints; a script does only what it says, where zebterm would.
  zebsim::DemoSetup demo;
  if (options.script.empty() && !demo.Prepare(problem)) {
    std::fprintf(stderr, "zebsim: %s\n", problem.c_str());
    return 1;
  }
  zebsim::TerminalChild zebterm;
  std::string program = options.zebterm.empty() ? FindZebterm(argv0) : options.zebterm;
  if (!zebterm.Start(program, options.zebtermArguments, peer.SlavePath())) {
    std::fprintf(stderr, "zebsim: zebterm kann nicht gestartet werden: %s\n", zebterm.Failure().c_str());
    return 1;
  }
  // From here on PassOn has a process to forward SIGTERM and SIGHUP to.
  zebtermPid = zebterm.Pid();
  zebsim::Session session(peer, zebterm);
  if (options.script.empty()) {
    // The demo leaves problem empty, so after it only AwaitEnd can add one.
    zebsim::PlayDemo(session, demo.Places());
  } else {
    zebsim::PlayScript(session, script, problem, log);
  }
  // Only a session without a problem gets time to end by itself; after a problem zebterm is
  // stopped at once.
  if (problem.empty() && !AwaitEnd(zebterm)) problem = "zebterm endete nicht am Ende der Sitzung";
  // Does nothing more if AwaitEnd has already stopped zebterm.
  if (!problem.empty()) zebterm.Terminate();
  int code = zebterm.Wait();
  // The child is reaped and its pid may be given to another process, so a late signal must not be
  // passed on.
  zebtermPid = 0;
  if (log != nullptr) std::fclose(log);
  // Printed only after zebterm has ended, so that the text does not land in its screen.
  if (options.script.empty()) std::fputs(demo.Finish().c_str(), stdout);
  if (!problem.empty()) {
    std::fprintf(stderr, "zebsim: %s\n", problem.c_str());
    return 1;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Help works only as the sole argument. Next to others it is an unknown option and ends with the
  // usage on stderr and code 2; after -- it goes to zebterm.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(Usage, stderr);
    return 2;
  }
  return Run(options, argv[0]);
}
