#include "platform/host/host_console.h"

#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/display/cp437.h"
#include "platform/host/signal_cleanup.h"

namespace platform {
namespace {

constexpr int kFrameMs = 33;  // about 30 pictures a second
constexpr int kMinColumns = 80, kMinRows = 25;

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The mouse needs a terminal on both sides: reports arrive on the input.
bool mouseWanted(bool wantMouse, int inputFd, int outputFd) {
  const char* setting = std::getenv("KORVO_MOUSE");
  if (setting && ::strcasecmp(setting, "off") == 0) return false;
  return wantMouse && ::isatty(inputFd) && ::isatty(outputFd);
}

}  // namespace

HostConsole::HostConsole(bool wantMouse, int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      session_(inputFd, outputFd, mouseWanted(wantMouse, inputFd, outputFd)),
      mouse_(session_.mouseReporting()) {
  atEnd_ = !session_.inputIsTerminal();  // keys come from a terminal or not at all
  size_ = session_.size();
  lastInputMs_ = nowMs();
}

HostConsole::~HostConsole() {
  try {
    finish();
  } catch (...) {
    // A view that fails while drawing the last picture must not keep the
    // terminal from being put back; the session's destructor does that.
  }
}

void HostConsole::setView(TerminalView* view) {
  view_ = view;
  needFull_ = true;
}

void HostConsole::pump(BiosKeyboard& keyboard, MouseState& mouse, int waitMs) {
  mouse.present = mouse_;
  const int64_t deadline = nowMs() + std::max(waitMs, 0);
  for (bool first = true;; first = false) {
    const int64_t now = nowMs();
    const int64_t idleMs = now - lastInputMs_;
    if (idleMs >= TerminalInputParser::kEscapeTimeoutMs) {
      parser_.timeout(static_cast<int>(std::min<int64_t>(idleMs, INT_MAX)));
      takeEvents();
    }
    if (deliver(keyboard, mouse) || atEnd_) return;
    if (now >= deadline && !first) return;
    int64_t wait = std::max<int64_t>(deadline - now, 0);
    if (parser_.waiting()) wait = std::min(wait, TerminalInputParser::kEscapeTimeoutMs - idleMs);
    readInput(static_cast<int>(std::max<int64_t>(wait, 0)));
  }
}

void HostConsole::readInput(int waitMs) {
  if (atEnd_) return;
  pollfd p{inputFd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, waitMs);
  if (ready < 0 && errno != EINTR && errno != EAGAIN) atEnd_ = true;
  if (ready > 0 && (p.revents & POLLNVAL)) atEnd_ = true;
  if (ready > 0 && !atEnd_) {
    char buffer[4096];
    const ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n > 0) {
      parser_.feed(std::string_view(buffer, static_cast<size_t>(n)));
      lastInputMs_ = nowMs();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      atEnd_ = true;  // end of file, or the terminal hung up (EIO)
    }
  }
  // Nothing more can follow a held-back Escape at the end of the input.
  if (atEnd_) parser_.timeout(INT_MAX);
  takeEvents();
}

void HostConsole::takeEvents() {
  for (const TerminalEvent& e : parser_.takeEvents()) pending_.push_back(e);
}

bool HostConsole::deliver(BiosKeyboard& keyboard, MouseState& mouse) {
  bool delivered = false;
  while (!pending_.empty()) {
    const TerminalEvent e = pending_.front();
    pending_.pop_front();
    if (e.kind == TerminalEvent::Kind::kKey) {
      delivered = true;
      // A full keyboard buffer drops the key, and the PC beeps.
      if (!keyboard.push(e.key) && !finished_ && session_.holdsScreen()) writeAllBytes(outputFd_, "\a");
      continue;
    }
    if (!mouse_) continue;
    const bool press = (e.mouse.buttons & ~mouse.buttons) != 0;
    mouse.x = e.mouse.x;
    mouse.y = e.mouse.y;
    mouse.buttons = e.mouse.buttons;
    mouse.wheel = static_cast<int16_t>(std::clamp(mouse.wheel + e.mouse.wheel, -127, 127));
    delivered = true;
    // A press stays visible for at least one reading: what follows it
    // (the release of a quick click) waits for the next pump.
    if (press) break;
  }
  return delivered;
}

bool HostConsole::endRequested() const { return endingSignal() != 0; }

void HostConsole::beep() {
  // Only while the program holds the terminal: a bell is no escape
  // sequence, but output that is not a terminal gets nothing but lines.
  if (!finished_ && session_.holdsScreen() && !outputLost_) writeAllBytes(outputFd_, "\a");
}

void HostConsole::refresh(bool force) {
  if (!view_) return;
  if (!session_.outputIsTerminal() || finished_) {
    writePlainLines();
    return;
  }
  // On a terminal the messages are on the screen; they are kept for the
  // normal screen only where no key can keep them in sight.
  std::vector<std::string> lines = view_->takePlainLines();
  if (!session_.inputIsTerminal()) keptLines_.insert(keptLines_.end(), lines.begin(), lines.end());
  if (!session_.holdsScreen() || outputLost_) return;  // suspended, or in the background
  if (session_.takeRedrawRequest()) {
    size_ = session_.size();
    needFull_ = true;
  }
  const int64_t now = nowMs();
  if (!force && drawnOnce_ && now - lastDrawMs_ < kFrameMs) return;
  lastDrawMs_ = now;
  drawnOnce_ = true;
  draw(needFull_);
}

void HostConsole::draw(bool full) {
  std::string out;
  const bool fits = size_.columns == 0 || (size_.columns >= kMinColumns && size_.rows >= kMinRows);
  if (!fits) {
    if (showingRequest_ && !full) return;
    std::string request = kEnlargeRequest;
    request.resize(std::min(request.size(), static_cast<size_t>(size_.columns)));
    out = "\x1b[0m\x1b[?25l\x1b[H\x1b[2J" + request;
    showingRequest_ = true;
    needFull_ = false;
  } else {
    const bool wholePicture = full || showingRequest_;
    if (wholePicture) out = "\x1b[0m\x1b[H\x1b[2J";
    out += view_->update(wholePicture);
    showingRequest_ = false;
    needFull_ = false;
  }
  if (out.empty()) return;
  if (outputFd_ == STDOUT_FILENO) std::fflush(stdout);
  if (!writeAllBytes(outputFd_, out)) outputLost_ = true;
}

void HostConsole::writePlainLines() {
  const std::vector<std::string> lines = view_->takePlainLines();
  if (lines.empty() || outputLost_) return;
  std::string out;
  for (const std::string& line : lines) {
    out += cp437TextToUtf8(line);
    out += '\n';
  }
  if (outputFd_ == STDOUT_FILENO) std::fflush(stdout);
  if (!writeAllBytes(outputFd_, out)) outputLost_ = true;
}

void HostConsole::finish() {
  if (finished_) return;
  refresh(true);
  finished_ = true;
  session_.restore();
  if (keptLines_.empty() || outputLost_) return;
  std::string out;
  for (const std::string& line : keptLines_) out += cp437TextToUtf8(line) + '\n';
  keptLines_.clear();
  if (outputFd_ == STDOUT_FILENO) std::fflush(stdout);
  writeAllBytes(outputFd_, out);
}

}  // namespace platform
