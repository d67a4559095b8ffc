/*
 * Checks how a terminal is taken, used and given back, by running the session and console classes
 * against pseudo terminals and pipes instead of the real standard streams. A test types bytes or
 * changes the size on the master side, calls pump() or refresh(), then compares keystrokes, mouse
 * state and the exact bytes that came out. Reading the output consumes it, so many tests first
 * drain the enter sequence to compare only what follows. Only one session may hold a terminal at a
 * time, so consoles on a terminal live in their own test or block and end before the next one
 * starts.
 */
#include "platform/host/host_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/terminal.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/keyboard.h"

namespace platform {
namespace {

// A pseudo terminal: the program side (slave) is what the console gets,
// the test reads and writes the terminal side (master).
class Pty {
 public:
  Pty() {
    // O_NOCTTY keeps the pseudo terminal from becoming the controlling terminal of the test
    // process, so hangUp() cannot send it a SIGHUP.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) throw std::runtime_error("no pty slave");
    // 80 x 25 is the smallest size at which draw() shows the picture and not the request to
    // enlarge.
    setSize(80, 25);
  }
  ~Pty() {
    ::close(slave_);
    hangUp();
  }
  // The terminal goes away: the program side reads its end.
  void hangUp() {
    // The descriptor is set to -1 afterwards, so the destructor can call this again after a test
    // has already hung up.
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  int slave() const { return slave_; }
  // The kernel signals a new size only to the foreground process group of that terminal, which the
  // test does not belong to. Tests therefore raise SIGWINCH themselves after calling this.
  void setSize(int columns, int rows) const {
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &ws);
  }
  // ASSERT_EQ needs a function that returns void, and on failure it leaves only this helper, not
  // the test that called it.
  void type(std::string_view bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Everything the program side has written so far.
  std::string output() const {
    std::string out;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    // Ends once 20 ms pass without output. The bytes read are gone from the terminal, so the next
    // call returns only what was written since.
    while (::poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1, slave_ = -1;
};

// Stands for redirected input or output: isatty() is false for both ends.
class Pipe {
 public:
  Pipe() {
    if (::pipe(fds_) != 0) throw std::runtime_error("no pipe");
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void write(std::string_view bytes) const {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  void closeRead() { closeFd(fds_[0]); }
  void closeWrite() { closeFd(fds_[1]); }
  std::string readAll() {
    // read() reports the end only when no write end is open, so without this close the loop below
    // would block for good. Call it when the console under test has finished writing.
    closeWrite();
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return out;
  }

 private:
  // Takes the descriptor by reference to mark it closed. A second close, as from the destructor,
  // then cannot hit a number the system has given to another file.
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// A view whose pictures are fixed marker texts, so that the output shows whether a whole picture
// or only changes were asked for. The flag of each update is recorded, which also proves when no
// update was requested.
class FakeView final : public TerminalView {
 public:
  std::string update(bool full) override {
    updates.push_back(full);
    return full ? "<whole picture>" : "<changes>";
  }
  std::vector<std::string> takePlainLines() override {
    std::vector<std::string> out;
    // The swap hands each line out once, so a second refresh has nothing to repeat.
    out.swap(lines);
    return out;
  }
  std::vector<bool> updates;
  std::vector<std::string> lines;
};

// Compares the mode flags and control characters field by field; line speeds are left out.
bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Sets KORVO_MOUSE for one scope, or removes it when given nullptr, and puts the old value back at
// the end. It must be created before the console, whose constructor reads the variable.
class MouseSetting {
 public:
  explicit MouseSetting(const char* value) {
    if (const char* old = std::getenv("KORVO_MOUSE")) old_ = old;
    if (value) ::setenv("KORVO_MOUSE", value, 1);
    else ::unsetenv("KORVO_MOUSE");
  }
  ~MouseSetting() {
    if (old_.empty()) ::unsetenv("KORVO_MOUSE");
    else ::setenv("KORVO_MOUSE", old_.c_str(), 1);
  }

 private:
  std::string old_;
};

struct Pc {
  // Declared before the keyboard, which is built on it: members are initialized in order of
  // declaration.
  BiosDataArea area;
  BiosKeyboard keyboard{area};
  MouseState mouse;
  // Empties the keyboard buffer, so each call returns only the keys delivered since the one
  // before.
  std::vector<Keystroke> keys() {
    std::vector<Keystroke> out;
    while (auto k = keyboard.pop()) out.push_back(*k);
    return out;
  }
};

TEST(TerminalSession, TakesATerminalAndGivesItBackExactly) {
  Pty pty;
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  // clang-format off
  {
    TerminalSession session(pty.slave(), pty.slave(), true);
    EXPECT_TRUE(session.inputIsTerminal());
    EXPECT_TRUE(session.outputIsTerminal());
    EXPECT_TRUE(session.holdsScreen());
    EXPECT_EQ(pty.output(), TerminalSession::enterSequence(true));
    termios raw{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &raw), 0);
    // Without ICANON and ECHO, keys arrive at once and are not printed over the picture; without
    // ICRNL, Enter stays a carriage return, distinct from a line feed.
    EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | IEXTEN));
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    EXPECT_TRUE(raw.c_lflag & ISIG);   // Ctrl+C still interrupts
    // Output processing stays on, so a plain "\n" still reaches the terminal as "\r\n".
    EXPECT_TRUE(raw.c_oflag & OPOST);
    EXPECT_EQ(session.size().columns, 80);
    EXPECT_EQ(session.size().rows, 25);
    // clang-format on
  }
  // The session has gone out of scope here, and its destructor alone must have put the terminal
  // back.
  EXPECT_EQ(pty.output(), TerminalSession::leaveSequence(true));
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(sameModes(before, after));

  // The sequences themselves: mouse reporting only when asked for, and
  // everything that is turned on is turned off again.
  EXPECT_NE(TerminalSession::enterSequence(true).find("\x1b[?1000h\x1b[?1002h\x1b[?1006h"), std::string::npos);
  // This prefix is common to modes 1000, 1002 and 1006 but does not match 1049, the alternate
  // screen.
  EXPECT_EQ(TerminalSession::enterSequence(false).find("\x1b[?100"), std::string::npos);
  EXPECT_NE(TerminalSession::leaveSequence(true).find("\x1b[?1006l\x1b[?1002l\x1b[?1000l"), std::string::npos);
  for (const char* mode : {"\x1b[?25h", "\x1b[?7h", "\x1b[0m", "\x1b[?1049l"}) {
    // Adding 1 skips the escape character, so a failure message prints readable text.
    EXPECT_NE(TerminalSession::leaveSequence(false).find(mode), std::string::npos) << mode + 1;
  }
}

TEST(TerminalSession, AsksForAFullRedrawAfterAResizeAndAContinue) {
  Pty pty;
  TerminalSession session(pty.slave(), pty.slave(), false);
  pty.output();
  EXPECT_FALSE(session.takeRedrawRequest());
  pty.setSize(100, 40);
  ::raise(SIGWINCH);
  EXPECT_TRUE(session.takeRedrawRequest());
  // Taking the request clears it, so one resize leads to one full redraw.
  EXPECT_FALSE(session.takeRedrawRequest());
  EXPECT_EQ(session.size().columns, 100);
  EXPECT_EQ(session.size().rows, 40);

  // On continuing, the modes and the screen are taken again.
  ::raise(SIGCONT);
  EXPECT_TRUE(session.takeRedrawRequest());
  EXPECT_EQ(pty.output(), TerminalSession::enterSequence(false));
}

// A program that this one started and that was killed in the middle of its
// screen: the modes and the screen are put back, and only then.
TEST(SavedTerminalModes, PutsBackWhatAKilledProgramLeft) {
  Pty pty;
  termios before{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
  // The modes are recorded on construction, so this must come before the change below.
  const SavedTerminalModes saved(pty.slave(), pty.slave());
  EXPECT_FALSE(saved.restoreIfChanged()) << "nothing changed: nothing written";
  EXPECT_EQ(pty.output(), "");
  termios raw = before;
  // Imitates a program killed in raw mode. The changed flags are what tells restoreIfChanged()
  // that there is something to put back.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
  ASSERT_EQ(::tcsetattr(pty.slave(), TCSANOW, &raw), 0);
  EXPECT_TRUE(saved.restoreIfChanged());
  // The sequence that also turns mouse reporting off is used, although only the modes were changed
  // here.
  EXPECT_EQ(pty.output(), TerminalSession::leaveSequence(true));
  termios after{};
  ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(sameModes(before, after));

  Pipe in, out;
  EXPECT_FALSE(SavedTerminalModes(in.readEnd(), out.writeEnd()).restoreIfChanged()) << "no terminal: nothing";
}

TEST(TerminalSession, LeavesPipesAloneAndHoldsOneTerminalAtATime) {
  Pipe in, out;
  {
    TerminalSession session(in.readEnd(), out.writeEnd(), true);
    EXPECT_FALSE(session.inputIsTerminal());
    EXPECT_FALSE(session.outputIsTerminal());
    // The mouse was asked for, but without a terminal no reporting is turned on.
    EXPECT_FALSE(session.mouseReporting());
    EXPECT_FALSE(session.holdsScreen());
  }
  EXPECT_EQ(out.readAll(), "");

  Pty pty;
  TerminalSession first(pty.slave(), pty.slave(), false);
  // The first session still holds the terminal; after its restore() another one may take it, even
  // though the first object still exists.
  EXPECT_THROW(TerminalSession(pty.slave(), pty.slave(), false), std::logic_error);
  first.restore();
  EXPECT_NO_THROW(TerminalSession(pty.slave(), pty.slave(), false));
}

// A pipe, a file, the list of a shell loop: never read for keys, so a job
// in a loop leaves the rest of the list to the loop, and an Escape byte in
// it stops nothing.
TEST(HostConsole, NeverReadsKeysFromAStandardInputThatIsNotATerminal) {
  using Clock = std::chrono::steady_clock;
  Pipe in, out;
  // Holds line ends, lone Escapes and an arrow key sequence, all of which would turn into keys if
  // the console read them.
  const std::string list = "B.TIF\nC.TIF\n\x1b\x1b\x1b[A\r";
  in.write(list);
  {
    HostConsole console(true, in.readEnd(), out.writeEnd());
    EXPECT_TRUE(console.inputAtEnd());
    EXPECT_FALSE(console.keyWaitsAnswered());
    Pc pc;
    const auto start = Clock::now();
    for (int i = 0; i < 3; ++i) console.pump(pc.keyboard, pc.mouse, 1000);
    // Three waits of 1000 ms would take 3 seconds if they were kept; pump() returns at once
    // because the input counts as ended from the start.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(pc.keys().empty());
    EXPECT_FALSE(pc.mouse.present);
  }
  // With the write end closed, the read below returns even if the pipe should be empty, and the
  // test fails instead of hanging.
  in.closeWrite();
  std::string left(64, '\0');
  // A failed read gives -1, which the lower bound of 0 turns into an empty string.
  left.resize(static_cast<size_t>(std::max<ssize_t>(::read(in.readEnd(), left.data(), left.size()), 0)));
  EXPECT_EQ(left, list) << "every byte is still there for the script";

  const int devNull = ::open("/dev/null", O_RDONLY);
  HostConsole fromFile(false, devNull, out.writeEnd());
  EXPECT_TRUE(fromFile.inputAtEnd());
  ::close(devNull);
  // A descriptor that is not open is no terminal either, so it is treated like a pipe.
  HostConsole noInput(false, -1, out.writeEnd());
  EXPECT_TRUE(noInput.inputAtEnd());
}

TEST(HostConsole, ReadsKeysFromTheTerminalUntilItHangsUp) {
  MouseSetting mouse("off");
  Pty pty;
  HostConsole console(false, pty.slave(), pty.slave());
  EXPECT_FALSE(console.inputAtEnd());
  EXPECT_TRUE(console.keyWaitsAnswered());
  Pc pc;
  // Six keys are expected: a, b, the up arrow, Alt+Q sent as Escape and q, one Enter for the pair
  // "\r\n", and é, whose two UTF-8 bytes become the single code page 437 character 0x82.
  pty.type("ab\x1b[A\x1bq\r\n\xC3\xA9");
  console.pump(pc.keyboard, pc.mouse, 200);
  // pump() returns as soon as it has delivered something, so this picks up whatever came later. A
  // wait of 0 still polls the input once.
  console.pump(pc.keyboard, pc.mouse, 0);
  EXPECT_EQ(pc.keys(), (std::vector<Keystroke>{
                           {'a', 0x1E}, {'b', 0x30}, {0, scan::kUp}, {0, scan::kAltQ}, {13, 0x1C}, {0x82, 0}}));
  // An Escape just before the hang-up is a key: nothing can follow it.
  pty.type("\x1b");
  console.pump(pc.keyboard, pc.mouse, 0);
  pty.hangUp();
  // The hang-up may take more than one pump to show. inputAtEnd() stays false while decoded events
  // are pending, so the Escape is delivered before the loop ends.
  for (int i = 0; i < 100 && !console.inputAtEnd(); ++i) console.pump(pc.keyboard, pc.mouse, 10);
  EXPECT_TRUE(console.inputAtEnd());
  EXPECT_EQ(pc.keys(), (std::vector<Keystroke>{{27, 0x01}}));
}

TEST(HostConsole, DropsKeysThatDoNotFitTheKeyboardBufferWithABell) {
  Pty pty;
  HostConsole console(false, pty.slave(), pty.slave());
  pty.output();
  Pc pc;
  pty.type(std::string(20, 'x'));
  // The keys are left in the buffer on purpose, so that it fills up.
  for (int i = 0; i < 5; ++i) console.pump(pc.keyboard, pc.mouse, 20);
  EXPECT_EQ(pc.keyboard.count(), 15);
  // 20 keys typed less 15 kept leaves 5 dropped, with one bell for each.
  EXPECT_EQ(pty.output(), std::string(5, '\a'));
}

TEST(HostConsole, WaitsAtMostTheTimeGiven) {
  using Clock = std::chrono::steady_clock;
  Pty pty;
  HostConsole console(false, pty.slave(), pty.slave());
  Pc pc;
  auto start = Clock::now();
  console.pump(pc.keyboard, pc.mouse, 80);
  // The bound lies 10 ms below the wait asked for, as a margin for timer rounding.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(70));
  EXPECT_FALSE(console.inputAtEnd());

  // Input arriving during the wait ends it early.
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pty.type("k");
  });
  start = Clock::now();
  console.pump(pc.keyboard, pc.mouse, 2000);
  typist.join();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_EQ(pc.keys(), (std::vector<Keystroke>{{'k', 0x25}}));
}

// Each mix of terminal and redirection: a key wait only where its question
// is seen, messages that stay where no key holds them on the screen.
TEST(HostConsole, KeyWaitsAndMessagesForEachMixOfTerminalAndRedirection) {
  Pty pty;
  {
    HostConsole both(false, pty.slave(), pty.slave());
    EXPECT_TRUE(both.keyWaitsAnswered());
    EXPECT_FALSE(both.messagesStay());
  }
  {
    Pipe out;
    HostConsole outputRedirected(false, pty.slave(), out.writeEnd());
    EXPECT_FALSE(outputRedirected.inputAtEnd()) << "Escape can still be read from the terminal";
    EXPECT_FALSE(outputRedirected.keyWaitsAnswered()) << "but nobody sees a question";
    EXPECT_TRUE(outputRedirected.messagesStay());
  }
  // Drains what the two consoles above wrote on entering and leaving the screen.
  pty.output();
  Pipe in;
  FakeView view;
  {
    HostConsole inputRedirected(false, in.readEnd(), pty.slave());
    inputRedirected.setView(&view);
    EXPECT_FALSE(inputRedirected.keyWaitsAnswered());
    EXPECT_TRUE(inputRedirected.messagesStay());
    // In code page 437 the last line reads "étΘ": 0x82 is é and 0xE9 is Θ. The empty line must be
    // kept as well.
    view.lines = {"   Errcode 7: File not found", "", "\x82t\xE9"};
    inputRedirected.refresh(true);
    EXPECT_EQ(pty.output(), TerminalSession::enterSequence(false) + "\x1b[0m\x1b[H\x1b[2J<whole picture>");
    inputRedirected.finish();
  }
  // finish() forces one last refresh, leaves the alternate screen and only then writes the kept
  // lines, which would otherwise vanish with that screen. The terminal turns each "\n" into
  // "\r\n".
  EXPECT_EQ(pty.output(), "<changes>" + TerminalSession::leaveSequence(false) +
                              "   Errcode 7: File not found\r\n\r\n\xC3\xA9t\xCE\x98\r\n")
      << "the messages again on the normal screen";
}

TEST(HostConsole, WritesPlainLinesAndNoEscapeSequenceWhenOutputIsNotATerminal) {
  Pipe in, out;
  // Declared outside the block because the console's destructor still calls the view.
  FakeView view;
  {
    HostConsole console(true, in.readEnd(), out.writeEnd());
    console.setView(&view);
    view.lines = {"   Errcode 7: File not found", "\xB3 \xC4\xC4 \x82t\xE9"};
    console.refresh(false);
    // Writes nothing: the unforced refresh before it has already taken both lines, as the frame
    // limit does not apply to plain lines.
    console.refresh(true);
    view.lines = {"last"};
  }  // the destructor's last refresh writes the rest
  EXPECT_EQ(out.readAll(), "   Errcode 7: File not found\n│ ── étΘ\nlast\n");
  EXPECT_TRUE(view.updates.empty());
}

TEST(HostConsole, DrawsTheViewOnATerminalAtAHumanRate) {
  MouseSetting mouse(nullptr);
  Pty pty;
  FakeView view;
  HostConsole console(false, pty.slave(), pty.slave());
  console.setView(&view);
  EXPECT_EQ(pty.output(), TerminalSession::enterSequence(false));

  // Drawn without force because nothing has been drawn yet, and in full because setView() asks for
  // a whole picture.
  console.refresh(false);
  EXPECT_EQ(pty.output(), "\x1b[0m\x1b[H\x1b[2J<whole picture>");
  console.refresh(false);  // too soon for another picture
  EXPECT_EQ(pty.output(), "");
  console.refresh(true);
  EXPECT_EQ(pty.output(), "<changes>");
  // Longer than the 33 ms between two pictures, so the next unforced refresh draws again.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  console.refresh(false);
  EXPECT_EQ(pty.output(), "<changes>");
  // Four refreshes but three updates: the one that came too soon never reached the view.
  EXPECT_EQ(view.updates, (std::vector<bool>{true, false, false}));

  // Messages are on the screen already: they are not written as lines.
  view.lines = {"a message"};
  console.refresh(true);
  EXPECT_EQ(pty.output(), "<changes>");
  EXPECT_TRUE(view.lines.empty());

  console.finish();
  EXPECT_EQ(pty.output(), "<changes>" + TerminalSession::leaveSequence(false));
  // After finish() a refresh writes plain lines only, and the view has none left.
  console.refresh(true);
  EXPECT_EQ(pty.output(), "");
}

TEST(HostConsole, AsksForALargerTerminalInPlaceOfAClippedPicture) {
  Pty pty;
  // Set before the console is built, because its constructor reads the size.
  pty.setSize(60, 20);
  FakeView view;
  HostConsole console(false, pty.slave(), pty.slave());
  console.setView(&view);
  pty.output();
  console.refresh(true);
  EXPECT_EQ(pty.output(), std::string("\x1b[0m\x1b[?25l\x1b[H\x1b[2J") + HostConsole::kEnlargeRequest);
  console.refresh(true);  // shown once, not again and again
  EXPECT_EQ(pty.output(), "");
  EXPECT_TRUE(view.updates.empty());

  pty.setSize(30, 20);  // narrower than the request: it is cut
  ::raise(SIGWINCH);
  console.refresh(true);
  // The redraw request makes draw() show the text again although it is already up. Its 47
  // characters are cut to the 30 columns available.
  EXPECT_EQ(pty.output(), "\x1b[0m\x1b[?25l\x1b[H\x1b[2J" + std::string(HostConsole::kEnlargeRequest, 30));

  pty.setSize(80, 25);
  ::raise(SIGWINCH);
  console.refresh(true);
  EXPECT_EQ(pty.output(), "\x1b[0m\x1b[H\x1b[2J<whole picture>");
  // The view was asked only once, for a whole picture, since what was on the screen before was the
  // request.
  EXPECT_EQ(view.updates, std::vector<bool>{true});
}

TEST(HostConsole, TurnsMouseReportsIntoTheDriverState) {
  MouseSetting setting(nullptr);
  Pty pty;
  HostConsole console(true, pty.slave(), pty.slave());
  EXPECT_TRUE(console.mouseAvailable());
  EXPECT_EQ(pty.output(), TerminalSession::enterSequence(true));
  Pc pc;
  // A quick click: the press is seen by one reading before the release.
  pty.type("\x1b[<0;11;6M\x1b[<0;11;6m");
  // Both reports may be read together, but delivery stops after a press so that the caller can see
  // it.
  console.pump(pc.keyboard, pc.mouse, 200);
  EXPECT_TRUE(pc.mouse.present);
  // Reports count cells from 1 and the driver counts pixels, 8 to a cell: column 11 gives (11 - 1)
  // * 8 = 80, and row 6 gives (6 - 1) * 8 = 40.
  EXPECT_EQ(pc.mouse.x, 80);
  EXPECT_EQ(pc.mouse.y, 40);
  EXPECT_EQ(pc.mouse.buttons, 1);
  // No wait is needed if the release is already decoded and pending.
  console.pump(pc.keyboard, pc.mouse, 0);
  EXPECT_EQ(pc.mouse.buttons, 0);

  // A lone Escape arrives once the terminal has been quiet long enough.
  pty.type("\x1b");
  console.pump(pc.keyboard, pc.mouse, 0);
  // The Escape is held back, as it could be the start of a key sequence.
  EXPECT_EQ(pc.keyboard.count(), 0);
  // pump() shortens its wait to the rest of the Escape timeout, so the key comes out when that
  // expires.
  console.pump(pc.keyboard, pc.mouse, 500);
  EXPECT_EQ(pc.keys(), (std::vector<Keystroke>{{27, 0x01}}));
}

TEST(HostConsole, HasNoMouseWhenKorvoMouseIsOff) {
  MouseSetting setting("off");
  Pty pty;
  HostConsole console(true, pty.slave(), pty.slave());
  EXPECT_FALSE(console.mouseAvailable());
  EXPECT_EQ(pty.output(), TerminalSession::enterSequence(false));
  Pc pc;
  // The z right behind the report shows that the parser consumes exactly the report and nothing
  // after it.
  pty.type("\x1b[<0;11;6Mz");
  console.pump(pc.keyboard, pc.mouse, 200);
  EXPECT_FALSE(pc.mouse.present);
  EXPECT_EQ(pc.mouse.buttons, 0);
  EXPECT_EQ(pc.keys(), (std::vector<Keystroke>{{'z', 0x2C}}));  // the report is swallowed, not typed
}

}  // namespace
}  // namespace platform
