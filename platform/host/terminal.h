#pragma once
// The host terminal while a program runs: keyboard in raw mode, the
// alternate screen, mouse reporting; and the terminal put back exactly on
// every way out.
//
// Raw mode keeps ISIG: Ctrl+C, Ctrl+\ and Ctrl+Z still interrupt, quit and
// suspend the program as in any terminal program (and the terminal is put
// back first). Echo, line editing, CR-to-LF translation, flow control
// (Ctrl+S, Ctrl+Q) and literal-next are off, so every other key reaches the
// program. Output processing stays on.
//
// Ways out that put the terminal back: the destructor, std::exit (atexit),
// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE and the other signals whose
// default is to end the process (these then end it as that signal, so the
// exit status shows it), crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP, SIGSYS; the crash then goes on to the handler that was there
// before, or the default), and suspension (SIGTSTP puts the terminal back
// before stopping, SIGCONT takes it again and asks for a full redraw).
// The restore from a signal handler only uses precomputed bytes, write(2)
// and tcsetattr.
#include <termios.h>

#include <string>
#include <string_view>

namespace platform {

// Whether the terminal that TERM names takes cursor and colour sequences:
// all but TERM=dumb, which is then written as a file is (plain lines).
bool terminalTakesSequences();

struct TerminalSize {
  int columns = 0, rows = 0;  // 0 when unknown
};

class TerminalSession {
 public:
  // Takes the terminal where inputFd (raw mode) and outputFd (screen) are
  // terminals; with neither a terminal the session does nothing. Mouse
  // reporting (xterm 1000, 1002, 1006) is turned on when mouse is set and
  // the output is a terminal. One session at a time holds the terminal: a
  // second one while the first is alive is a logic_error.
  TerminalSession(int inputFd, int outputFd, bool mouse);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool inputIsTerminal() const { return rawInput_; }
  bool outputIsTerminal() const { return screen_; }
  bool mouseReporting() const { return mouse_; }
  // Whether the screen is the program's now: false after restore() and
  // while the program is suspended or runs in the background.
  bool holdsScreen() const;
  // The size of the output terminal (or of the input one).
  TerminalSize size() const;
  // True once after the terminal changed size or the program came back
  // from a suspension: the whole picture has to be drawn again.
  bool takeRedrawRequest();
  // Puts the terminal back now, for good (the destructor does it too).
  void restore();

  // What taking the screen and putting it back write to the terminal.
  static std::string enterSequence(bool mouse);
  static std::string leaveSequence(bool mouse);

 private:
  int inputFd_, outputFd_;
  bool rawInput_ = false, screen_ = false, mouse_ = false;
  bool holding_ = false;  // this session holds the terminal (until restore)
};

// The terminal's modes at one moment, for a program that this one starts:
// if it ends (killed, say) with the modes changed, restoreIfChanged() sets
// them again and gives the screen back (alternate screen, mouse reporting,
// hidden cursor), as the program would have done. Nothing where standard
// input is not a terminal.
class SavedTerminalModes {
 public:
  SavedTerminalModes(int inputFd = 0, int outputFd = 1);
  // True when the modes had changed and were put back.
  bool restoreIfChanged() const;

 private:
  int inputFd_, outputFd_;
  bool saved_ = false;
  termios modes_{};
};

// Writes all bytes to fd, retrying after interruptions; false when the
// file went away (a hung-up terminal, a closed pipe).
bool writeAllBytes(int fd, std::string_view bytes);

}  // namespace platform
