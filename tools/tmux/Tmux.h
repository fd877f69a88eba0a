#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using Millis = std::chrono::milliseconds;
using Environment = std::vector<std::pair<std::string, std::string>>;

struct CommandResult {
  int exitCode = -1;  // -1: did not end in time, or was killed
  std::string out;
};

// Runs a program without a shell; gives up (and kills it) after the timeout.
CommandResult RunCommand(const std::vector<std::string>& argv, Millis timeout);

// True once the condition holds, asked every 20 ms; false when time ran out.
bool Eventually(const std::function<bool()>& condition, Millis timeout);

// A tmux server of our own (tmux -L, a name no one else uses) with one
// session of one pane: a real terminal of fixed size whose picture the test
// can read. The pane stays after its program ends, with all the program
// wrote, so the last picture and the exit status can still be read. The
// server is killed with the object.
class Tmux {
 public:
  static bool Available();

  Tmux();
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts the program (argv, no shell) in a pane of width x height, in the
  // given directory, with this process's environment less its ZEBTERM_
  // variables, plus `environment`.
  bool Start(const std::vector<std::string>& argv, const Environment& environment = {},
             const std::string& directory = {}, int width = 80, int height = 25);

  // A global option of the server that Start starts (e.g. alternate-screen off).
  void SetOption(const std::string& name, const std::string& value) { options_.emplace_back(name, value); }

  // Key names as tmux knows them (Enter, Escape, C-c, Home, F1, ...).
  bool SendKeys(const std::vector<std::string>& keys);
  // Text typed as it stands.
  bool SendText(const std::string& text);
  // The window (and so the pane) made width x height, as a user drags it.
  bool Resize(int width, int height);
  // Everything the program writes from now on, byte for byte, appended to a file.
  bool PipeOutputTo(const std::string& path);

  // The picture: one string per row (UTF-8, trailing blanks dropped).
  std::vector<std::string> Rows();
  // The rows scrolled off the top, then the picture.
  std::vector<std::string> RowsWithHistory();
  // The picture with each row the terminal wrapped joined to the next.
  std::vector<std::string> JoinedRows();
  // Row counted from 1; empty beyond the picture.
  std::string Row(int row);
  // The picture with the escape sequences of its colours and attributes.
  std::string StyledCapture();
  struct Position {
    int column = 0;  // counted from 1
    int row = 0;
  };
  Position Cursor();
  // A format of tmux's display-message, for the pane.
  std::string Query(const std::string& format);

  // True once some row contains text; false when time ran out.
  bool WaitForText(const std::string& text, Millis timeout);
  bool WaitUntil(const std::function<bool(const std::vector<std::string>&)>& done, Millis timeout);
  // The program's exit status once it has ended and tmux has read all it
  // wrote; none when time ran out or a signal killed the program.
  std::optional<int> WaitForExit(Millis timeout);
  // True once the program has ended, as far as tmux has noticed yet.
  bool Ended();

  const std::string& Socket() const { return socket_; }

 private:
  CommandResult Tmux_(std::vector<std::string> arguments, Millis timeout = Millis(5000));
  void NudgeServer();

  std::string socket_;
  bool started_ = false;
  std::vector<std::pair<std::string, std::string>> options_;
  int serverPid_ = 0;
};

}  // namespace e2e
