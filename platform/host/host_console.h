#pragma once
// The real console: the keyboard and mouse from standard input, the
// picture on standard output.
//
// On a terminal the view is drawn on the alternate screen, at most about 30
// times a second unless a refresh is forced, and in full after a resize or
// a return from suspension; a terminal smaller than 80 x 25 shows a
// one-line request to enlarge it instead. When standard output is not a
// terminal no escape sequence is ever written: each refresh writes the
// view's plain lines (code page 437 as UTF-8), one per line.
//
// Keys and the mouse come only from a terminal: a standard input that is not
// one (a pipe, a file, the list of a shell loop) is never read, so no job
// eats the input of the script around it, and inputAtEnd() is true from the
// start. Input is read without blocking beyond the wait the caller gives;
// when the terminal hangs up, inputAtEnd() turns true, so key waits never
// hang a script. A wait for a key is only kept where the user can see what
// asks for it: with output that is not a terminal a wait returns at once.
//
// Messages never vanish: where output is a terminal but input is not (so
// no key can hold a message on the screen), the messages shown are written
// again as plain lines on the normal screen when the terminal is put back.
#include <cstdint>
#include <deque>
#include <string>

#include "platform/host/terminal.h"
#include "platform/host/terminal_input.h"
#include "platform/pc/console.h"

namespace platform {

class HostConsole final : public Console {
 public:
  // Korvo wants no mouse, Kgui does; KORVO_MOUSE=off turns it off.
  explicit HostConsole(bool wantMouse, int inputFd = 0, int outputFd = 1);
  ~HostConsole() override;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  void pump(BiosKeyboard& keyboard, MouseState& mouse, int waitMs) override;
  bool inputAtEnd() const override { return atEnd_ && pending_.empty(); }
  bool keyWaitsAnswered() const override { return !inputAtEnd() && session_.outputIsTerminal(); }
  bool endRequested() const override;
  bool messagesStay() const override { return !session_.outputIsTerminal() || !session_.inputIsTerminal(); }
  void refresh(bool force) override;
  bool outputIsTerminal() const override { return session_.outputIsTerminal(); }
  bool mouseAvailable() const override { return mouse_; }
  void beep() override;
  void setView(TerminalView* view) override;

  // A last forced refresh, then the terminal is put back. Later refreshes
  // still write plain lines but draw nothing on a terminal.
  void finish();

  // The text shown in place of the picture on a terminal that is too small.
  static constexpr const char* kEnlargeRequest = "Please enlarge the terminal to at least 80 x 25";

 private:
  void readInput(int waitMs);
  bool deliver(BiosKeyboard& keyboard, MouseState& mouse);
  void takeEvents();
  void writePlainLines();
  void draw(bool full);

  int inputFd_, outputFd_;
  TerminalSession session_;
  bool mouse_;
  TerminalInputParser parser_;
  std::deque<TerminalEvent> pending_;  // decoded, not yet delivered
  bool atEnd_ = false;
  int64_t lastInputMs_ = 0;
  int64_t lastDrawMs_ = 0;
  bool drawnOnce_ = false;
  bool needFull_ = true;
  bool showingRequest_ = false;
  bool finished_ = false;
  bool outputLost_ = false;
  TerminalSize size_;
  std::vector<std::string> keptLines_;  // messages for the normal screen at the end
};

}  // namespace platform
