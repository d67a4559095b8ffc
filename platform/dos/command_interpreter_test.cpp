/*
 * Runs the DOS command interpreter against real files in a temporary folder and checks the
 * statuses it returns, the text it shows and the files it leaves. Tests give a line to run(), or
 * put keys into the machine's keyboard for runHandOver, and then compare `lines` with the exact
 * text expected. Host programs are small shell scripts; those made by writeTool leave a record in
 * ran.txt, which ran() reads and removes. Drives, keyboard, environment, echo state and `lines`
 * carry over from one command to the next, so the order of commands within a test matters. The
 * last two tests send real signals to the whole test process.
 */
#include "platform/dos/command_interpreter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/dos/dos_drives.h"
#include "platform/dos/handover.h"
#include "platform/host/host_programs.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Printer ports that keep what they are sent, so a test can compare the bytes and count the jobs
// per port. The two flags choose the answers: accept for writes, endSucceeds for the end of a job.
class RecordingPorts final : public PrinterPortSink {
 public:
  // The bytes are recorded before the answer is given, so a refused write leaves them in received
  // as well.
  bool writePort(int port, std::string_view bytes) override {
    received[port] += bytes;
    return accept;
  }
  bool endPortOutput(int port) override {
    ++ended[port];
    return endSucceeds;
  }
  // Both maps are keyed by port number; an entry starts empty or at 0 on first use and grows
  // through the whole test.
  std::map<int, std::string> received;
  std::map<int, int> ended;
  bool accept = true;
  bool endSucceeds = true;
};

// Drive C: is the folder "c" of a temporary folder, with the current
// directory C:\JOBS; the running program is C:\PROG\KORVO; PATH is the
// host folder "path" beside the drive.
class InterpreterTest : public ::testing::Test {
 protected:
  // The folders are made before \JOBS becomes the current directory, so that it exists by then.
  InterpreterTest()
      : drives({{'C', (temp.path() / "c").string()}, {'D', (temp.path() / "d").string()}}, 'C', "\\"),
        machine(clock, drives, console),
        interpreter(machine) {
    fs::create_directories(temp.path() / "c/jobs");
    fs::create_directories(temp.path() / "c/prog");
    fs::create_directories(temp.path() / "d");
    fs::create_directories(temp.path() / "path");
    EXPECT_TRUE(drives.setCurrentDirectory("\\JOBS"));
    machine.programPath = "C:\\PROG\\KORVO";
    machine.programs = &programs;
    machine.setEnvironment("PATH", (temp.path() / "path").string());
    // Each line is copied into a string, because the view need not outlive the call.
    interpreter.setOutput([this](std::string_view line) { lines.emplace_back(line); });
  }

  // A host program that records who it is, its arguments and its working
  // directory in ran.txt, then exits with the given status.
  void writeTool(const std::string& relative, const std::string& marker, int status = 0) {
    // With marker korvo and the single argument x the record reads: korvo, 1, [x], working
    // directory. The count tells no argument from an empty one, and the brackets make trailing
    // blanks visible. pwd -P resolves links, so tests compare the folder with fs::canonical. The
    // marker stands in single quotes in the script and must not contain one.
    const auto path =
        temp.write(relative, "#!/bin/sh\n{ printf '%s\\n' '" + marker +
                                 "' $#; for a; do printf '[%s]\\n' \"$a\"; done; pwd -P; } > '" +
                                 (temp.path() / "ran.txt").string() + "'\nexit " + std::to_string(status) + "\n");
    // The file needs its execute permission: the interpreter passes over a file without it, as
    // ProgramSearchOrder checks.
    fs::permissions(path, fs::perms::owner_all);
  }
  // Returns the record of the last tool as lines and removes it, so that a later call can't take
  // an old run for a new one. The split counts on a newline after the last line too, which pwd
  // writes.
  std::vector<std::string> ran() {
    std::vector<std::string> out;
    std::string all = temp.read("ran.txt");
    fs::remove(temp.path() / "ran.txt");
    for (size_t start = 0; start < all.size();) {
      const size_t end = all.find('\n', start);
      out.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
  // Uses up the record through ran(), so a second call after the same run gives "(nothing)". Call
  // one or the other after a run, not both.
  std::string whoRan() {
    auto record = ran();
    return record.empty() ? "(nothing)" : record[0];
  }

  // The order of these members is the order in which they are built: drives needs the path of
  // temp, machine takes clock, drives and console, and interpreter takes machine. Moving one above
  // what it uses would hand over an object that isn't built yet.
  testing_support::TempFolder temp;
  FakeClock clock;
  ScriptedConsole console;
  DosDrives drives;
  Machine machine;
  HostPrograms programs;
  CommandInterpreter interpreter;
  // What the interpreter showed since the test began or last cleared it; a comparison covers all
  // commands since then.
  std::vector<std::string> lines;
};

TEST_F(InterpreterTest, DriveChange) {
  EXPECT_EQ(interpreter.run("D:"), 0);
  EXPECT_EQ(drives.currentDrive(), 'D');
  EXPECT_EQ(interpreter.run("  c:  "), 0);
  EXPECT_EQ(drives.currentDrive(), 'C');
  EXPECT_EQ(drives.currentDirectory('C'), "\\JOBS");  // each drive keeps its directory
  // A letter without a folder fails and leaves the current drive as it was. The single line
  // checked below also shows that the two changes that worked said nothing.
  EXPECT_NE(interpreter.run("X:"), 0);
  EXPECT_EQ(drives.currentDrive(), 'C');
  EXPECT_EQ(lines, std::vector<std::string>{"Invalid drive fileSpec"});
}

TEST_F(InterpreterTest, DelRemovesOnlyMatchingFiles) {
  // Near misses for ~*.rle: no tilde, another extension, a subfolder, a leading dot, and below a
  // directory whose name does match.
  for (const char* f : {"c/jobs/~Temp.rle", "c/jobs/~Old.rle", "c/jobs/keep.rle", "c/jobs/~Temp.tif",
                        "c/jobs/ART/~Temp.rle", "c/jobs/.~hidden.rle"})
    temp.write(f, "x");
  fs::create_directories(temp.path() / "c/jobs/~dir.rle");
  EXPECT_EQ(interpreter.run("del ~*.rle"), 0);
  EXPECT_FALSE(temp.exists("c/jobs/~Temp.rle"));
  EXPECT_FALSE(temp.exists("c/jobs/~Old.rle"));
  for (const char* kept :
       {"c/jobs/keep.rle", "c/jobs/~Temp.tif", "c/jobs/ART/~Temp.rle", "c/jobs/~dir.rle", "c/jobs/.~hidden.rle"})
    EXPECT_TRUE(temp.exists(kept)) << kept;
  EXPECT_TRUE(lines.empty());

  // Only the directory ~dir.rle still matches by name, and a directory doesn't count as a file to
  // delete.
  EXPECT_NE(interpreter.run("del ~*.rle"), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"File not found"});
  // Names are matched without regard to case: ~TEMP.RLE finds the host file ~Temp.rle.
  EXPECT_EQ(interpreter.run("erase ART\\~TEMP.RLE"), 0);
  EXPECT_FALSE(temp.exists("c/jobs/ART/~Temp.rle"));
  EXPECT_EQ(interpreter.run("del C:\\JOBS\\KEEP.RLE"), 0);
  EXPECT_FALSE(temp.exists("c/jobs/keep.rle"));
}

TEST_F(InterpreterTest, DelOfEverythingAsksFirst) {
  temp.write("c/jobs/a.txt", "a");
  temp.write("c/jobs/b.txt", "b");
  EXPECT_EQ(interpreter.run("del *.*"), 0);  // no key can answer: not asked, nothing deleted
  EXPECT_TRUE(temp.exists("c/jobs/a.txt"));
  EXPECT_TRUE(lines.empty());
  console.key('n');
  console.key('\r');
  EXPECT_EQ(interpreter.run("del *.*"), 0);
  EXPECT_TRUE(temp.exists("c/jobs/a.txt"));
  EXPECT_EQ(lines, (std::vector<std::string>{"All files in directory will be deleted!", "Are you sure (Y/N)?"}));
  console.key('y');
  console.key('\r');
  // A folder's name stands for all the files in it. After the y both files go, while the folder
  // itself stays.
  EXPECT_EQ(interpreter.run("del \\jobs"), 0);
  EXPECT_FALSE(temp.exists("c/jobs/a.txt"));
  EXPECT_FALSE(temp.exists("c/jobs/b.txt"));
  EXPECT_TRUE(fs::is_directory(temp.path() / "c/jobs"));
}

TEST_F(InterpreterTest, BatchRunsLineByLineAndMayDeleteItself) {
  writeTool("c/prog/Korvo", "korvo", 3);
  // Three things at once: the blanks before the CR belong to the argument while the CR does not,
  // Korvo is found in C:\PROG as C:\JOBS has none, and the line after the del still runs although
  // the batch file is gone by then.
  temp.write("c/jobs/do_kor.bat",
             "@echo off\r\nKorvo C:\\ART\\POSTER.TIF /P2/D /C2   \r\ndel do_kor.bat >nul\r\necho done\r\n");
  EXPECT_EQ(interpreter.run("do_kor"), 3);  // the program's status; the built-ins after it worked
  EXPECT_EQ(ran(), (std::vector<std::string>{"korvo", "1", "[C:\\ART\\POSTER.TIF /P2/D /C2   ]",
                                             fs::canonical(temp.path() / "c/jobs").string()}));
  EXPECT_FALSE(temp.exists("c/jobs/do_kor.bat"));
  EXPECT_EQ(lines, std::vector<std::string>{"done"});
  EXPECT_TRUE(interpreter.echoIsOn());  // ECHO OFF ends with the batch
}

TEST_F(InterpreterTest, BatchEchoesItsLinesUntilEchoOff) {
  // The text mixes CR LF and bare LF line ends, and the 0x1A byte ends the batch, so the last echo
  // is not reached. The literal is split after \x1A because the e of "echo" is a hex digit and
  // would be read as part of the escape.
  temp.write("c/jobs/SHOW.BAT",
             "echo one\r\n@rem quiet\r\necho off\nREM not shown\necho two\x1A"
             "echo never\r\n");
  EXPECT_EQ(interpreter.run("show.bat"), 0);
  // An echoed line shows the prompt and the line before its own output. A line with @ isn't
  // echoed, but "echo off" itself still is, since echo is on when it starts.
  EXPECT_EQ(lines, (std::vector<std::string>{"C:\\JOBS>echo one", "one", "C:\\JOBS>echo off", "two"}));
}

TEST_F(InterpreterTest, BatchStartedFromABatchTakesOver) {
  // Naming a batch in a batch doesn't come back, so "after second" is not shown. ECHO OFF from the
  // first still holds in the second, or its line would appear with a prompt as well.
  temp.write("c/jobs/FIRST.BAT", "@echo off\r\nsecond\r\necho after second\r\n");
  temp.write("c/jobs/SECOND.BAT", "echo in second\r\n");
  EXPECT_EQ(interpreter.run("first"), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"in second"});
}

// A batch that comes again in its chain would run for ever: it ends, and a
// program that Ctrl+C ended ends its batch as well.
TEST_F(InterpreterTest, ABatchThatRunsItselfEndsAndCtrlCEndsABatch) {
  // The shortest chain, LOOP to LOOP: the first pass runs, and the second start is refused with
  // status 1.
  temp.write("c/jobs/LOOP.BAT", "@echo off\r\necho once\r\nloop\r\n");
  EXPECT_EQ(interpreter.run("loop"), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"once", "Batch file LOOP.BAT runs itself: ended"}));
  // The whole chain counts, not just the batch before: PING starts PONG, and PONG's start of PING
  // is the one refused.
  temp.write("c/jobs/PING.BAT", "@echo off\r\necho ping\r\npong\r\n");
  temp.write("c/jobs/PONG.BAT", "@echo off\r\necho pong\r\nping\r\n");
  lines.clear();
  EXPECT_EQ(interpreter.run("ping"), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"ping", "pong", "Batch file PING.BAT runs itself: ended"}));

  // The script sends itself SIGINT, as Ctrl+C would. A program ended by a signal gives 128 plus
  // its number, here 128 + 2 = 130, and the echo after it must not run.
  temp.write("c/jobs/Stop", "#!/bin/sh\nkill -INT $$\n");
  fs::permissions(temp.path() / "c/jobs/Stop", fs::perms::owner_all);
  temp.write("c/jobs/TWO.BAT", "@echo off\r\nstop\r\necho after\r\n");
  lines.clear();
  EXPECT_EQ(interpreter.run("two"), 128 + SIGINT);
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(InterpreterTest, ProgramSearchOrder) {
  // The same name in three folders, differing only in case. Each step takes away the winner to
  // show who comes next: the current directory, then the running program's folder, then PATH.
  writeTool("c/jobs/tool", "current");
  writeTool("c/prog/TOOL", "beside");
  writeTool("path/Tool", "path");
  EXPECT_EQ(interpreter.run("tool"), 0);
  EXPECT_EQ(whoRan(), "current");
  fs::remove(temp.path() / "c/jobs/tool");
  // The name is in the current directory again, but without execute permission, so the search goes
  // on to the next folder.
  temp.write("c/jobs/tool", "not executable");
  EXPECT_EQ(interpreter.run("TOOL"), 0);
  EXPECT_EQ(whoRan(), "beside");
  fs::remove(temp.path() / "c/prog/TOOL");
  EXPECT_EQ(interpreter.run("Tool"), 0);
  EXPECT_EQ(whoRan(), "path");
  fs::remove(temp.path() / "path/Tool");
  EXPECT_NE(interpreter.run("tool"), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"Bad command or file name"});
}

TEST_F(InterpreterTest, ExtensionOrderInOneFolder) {
  // All four spellings lie in one folder and are removed one by one, which gives the order .COM,
  // .EXE, .BAT and then the bare host name.
  writeTool("c/jobs/TOOL.COM", "com");
  writeTool("c/jobs/tool.exe", "exe");
  // A batch leaves no ran.txt; its turn is seen in `lines` instead.
  temp.write("c/jobs/Tool.Bat", "@echo bat\r\n");
  writeTool("c/jobs/tool", "bare");
  EXPECT_EQ(interpreter.run("tool"), 0);
  EXPECT_EQ(whoRan(), "com");
  fs::remove(temp.path() / "c/jobs/TOOL.COM");
  EXPECT_EQ(interpreter.run("tool"), 0);
  EXPECT_EQ(whoRan(), "exe");
  fs::remove(temp.path() / "c/jobs/tool.exe");
  EXPECT_EQ(interpreter.run("tool"), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"bat"});
  fs::remove(temp.path() / "c/jobs/Tool.Bat");
  EXPECT_EQ(interpreter.run("tool"), 0);
  EXPECT_EQ(whoRan(), "bare");
  // A name with a folder is looked for there only; other extensions never run.
  writeTool("c/prog/Other", "other");
  EXPECT_EQ(interpreter.run("C:\\PROG\\OTHER"), 0);
  EXPECT_EQ(whoRan(), "other");
  EXPECT_EQ(interpreter.run("..\\prog\\other x"), 0);
  EXPECT_EQ(ran()[2], "[x]");
  // Other lies beside the running program, where a bare name would find it, but the folder given
  // here rules that out.
  EXPECT_NE(interpreter.run("\\JOBS\\OTHER"), 0);
  // The script is there and executable, yet its extension keeps it from running even when it is
  // typed in full.
  writeTool("c/jobs/tool.sh", "script");
  EXPECT_NE(interpreter.run("tool.sh"), 0);
}

TEST_F(InterpreterTest, CommandTailIsOneArgumentWithTrailingBlanks) {
  writeTool("c/jobs/Show", "show");
  struct Case {
    const char* line;
    std::vector<std::string> arguments;
  };
  // Blanks between name and tail are dropped, those at the end stay, and a tail of blanks alone
  // gives no argument. A slash ends the name without a blank: "show/P2/D /C2" is the program show
  // with the one argument "/P2/D /C2".
  const Case cases[] = {
      {"show", {}},
      {"show    ", {}},
      {"show a  b  ", {"[a  b  ]"}},
      {"show \t /P2", {"[/P2]"}},
      {"show/P2/D /C2", {"[/P2/D /C2]"}},
      {"@show x", {"[x]"}},
      {"Show C:\\ART\\POSTER.TIF /P2/S24x36/TC:\\TBL\\PHOTO.TBL   ",
       {"[C:\\ART\\POSTER.TIF /P2/S24x36/TC:\\TBL\\PHOTO.TBL   ]"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(interpreter.run(c.line), 0) << c.line;
    auto record = ran();
    // Stops here if no tool ran, since the lines below index into the record: the count is at 1,
    // the arguments run from 2 up to the last entry, and that entry is the folder.
    ASSERT_GE(record.size(), 2u) << c.line;
    EXPECT_EQ(record[1], std::to_string(c.arguments.size())) << c.line;
    EXPECT_EQ(std::vector<std::string>(record.begin() + 2, record.end() - 1), c.arguments) << c.line;
  }
}

TEST_F(InterpreterTest, ProgramStatusAndOutputRedirection) {
  temp.write("c/jobs/Loud", "#!/bin/sh\necho \"out $1\"\nexit 7\n");
  fs::permissions(temp.path() / "c/jobs/Loud", fs::perms::owner_all);
  temp.write("c/jobs/Dies", "#!/bin/sh\nkill -TERM $$\n");
  fs::permissions(temp.path() / "c/jobs/Dies", fs::perms::owner_all);
  // The redirection leaves the tail; the blank before it stays, as in DOS.
  EXPECT_EQ(interpreter.run("loud one >OUT.TXT"), 7);
  EXPECT_EQ(temp.read("c/jobs/OUT.TXT"), "out one \n");
  // >> adds to the file, and out.txt names the same file as OUT.TXT. No blank stands before it, so
  // the argument is "two".
  EXPECT_EQ(interpreter.run("loud two>>out.txt"), 7);
  EXPECT_EQ(temp.read("c/jobs/OUT.TXT"), "out one \nout two\n");
  EXPECT_EQ(interpreter.run("loud three >nul"), 7);
  // SIGTERM is 15, so the status is 143; an ordinary exit such as 7 comes back unchanged.
  EXPECT_EQ(interpreter.run("dies"), 128 + 15);
  EXPECT_TRUE(lines.empty());
  // Programs get the machine's environment, overrides included.
  temp.write("c/jobs/Env", "#!/bin/sh\nprintf '%s|%s' \"$GREETING\" \"${HOME-unset}\"\n");
  fs::permissions(temp.path() / "c/jobs/Env", fs::perms::owner_all);
  machine.setEnvironment("GREETING", "hi");
  machine.setEnvironment("HOME", std::nullopt);
  EXPECT_EQ(interpreter.run("env >ENV.TXT"), 0);
  EXPECT_EQ(temp.read("c/jobs/ENV.TXT"), "hi|unset");
}

TEST_F(InterpreterTest, EchoRemAndRedirectedBuiltins) {
  struct Case {
    const char* line;
    std::vector<std::string> shown;
  };
  // The cases run in order on one interpreter: "@echo off" changes what the next "echo" answers,
  // and the >> case adds to the file that the > case made.
  const Case cases[] = {
      {"echo hello  world  ", {"hello  world  "}},
      {"ECHO", {"ECHO is on"}},
      {"echo.", {""}},
      {"echo.x", {"x"}},
      {"echo hidden >nul", {}},
      {"echo hidden>NUL", {}},
      {"rem echo nothing", {}},
      {"@echo off", {}},
      {"echo", {"ECHO is off"}},
      {"echo on", {}},
      {"echo to file >LOG.TXT", {}},
      {"echo more >> log.txt", {}},
      {"echo a >", {"Syntax error"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    lines.clear();
    interpreter.run(c.line);
    EXPECT_EQ(lines, c.shown) << c.line;
  }
  // The blank before > stays in the text, and each redirected echo ends its line with CR LF.
  EXPECT_EQ(temp.read("c/jobs/LOG.TXT"), "to file \r\nmore \r\n");
}

TEST_F(InterpreterTest, CopyToPrinterPort) {
  // 100000 bytes need more than one 32768-byte read: three full ones make 98304, and 1696 are
  // left. As 7 shares no factor with 256, i * 7 runs through all byte values, so CR, LF, 0x1A and
  // zero bytes must get through unchanged.
  std::string job(100000, '\0');
  for (size_t i = 0; i < job.size(); ++i) job[i] = static_cast<char>(i * 7);
  temp.write("c/jobs/~Temp.rle", job);
  EXPECT_NE(interpreter.run("copy /b ~Temp.rle lpt1:"), 0);  // no ports at all
  EXPECT_EQ(lines, (std::vector<std::string>{"Write fault error writing device LPT1", "        0 file(s) copied"}));

  RecordingPorts ports;
  machine.printerPorts = &ports;
  lines.clear();
  EXPECT_EQ(interpreter.run("copy /b ~Temp.rle lpt2:"), 0);
  EXPECT_EQ(ports.received[2], job);
  EXPECT_EQ(lines, std::vector<std::string>{"        1 file(s) copied"});
  // The switch may follow the name without a blank, and PRN stands for port 1.
  EXPECT_EQ(interpreter.run("COPY ~TEMP.RLE/B PRN"), 0);
  EXPECT_EQ(ports.received[1], job);

  // From here the port refuses its bytes, which must fail the copy and name the port from the
  // command, LPT4.
  ports.accept = false;
  lines.clear();
  EXPECT_NE(interpreter.run("copy /b ~Temp.rle lpt4:"), 0);
  EXPECT_EQ(lines.front(), "Write fault error writing device LPT4");
  lines.clear();
  EXPECT_NE(interpreter.run("copy /b nosuch.rle lpt1:"), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"File not found - nosuch.rle", "        0 file(s) copied"}));
}

// Each file copied to a port, and each command sent there, is one print
// job: the port hears when the writer is done, and a failure then counts.
TEST_F(InterpreterTest, EachFileCopiedToAPortIsOnePrintJob) {
  temp.write("c/jobs/a.rle", "first");
  temp.write("c/jobs/b.rle", "second");
  RecordingPorts ports;
  machine.printerPorts = &ports;
  // Two files match, so the port is told twice that a job ended, not once for the whole command.
  EXPECT_EQ(interpreter.run("copy /b *.rle lpt3:"), 0);
  EXPECT_EQ(ports.ended[3], 2);
  EXPECT_EQ(interpreter.run("echo hello>lpt3"), 0);
  EXPECT_EQ(ports.ended[3], 3);
  // The last 7 bytes are the echoed word and its CR LF; before them come the two copied files.
  EXPECT_EQ(ports.received[3].substr(ports.received[3].size() - 7), "hello\r\n");

  // The port still takes all the bytes and fails only at the end of the job, so this checks that
  // the result of the end isn't ignored.
  ports.endSucceeds = false;
  lines.clear();
  EXPECT_NE(interpreter.run("copy /b a.rle lpt3:"), 0);
  EXPECT_EQ(lines.front(), "Write fault error writing device LPT3");
  lines.clear();
  EXPECT_NE(interpreter.run("echo again>lpt3"), 0);
  EXPECT_EQ(lines, std::vector<std::string>{"Write fault error writing device LPT3"});
}

TEST_F(InterpreterTest, CopyBetweenFiles) {
  temp.write("c/jobs/a.txt", "alpha");
  temp.write("c/jobs/b.txt", "beta");
  fs::create_directories(temp.path() / "c/jobs/ART");
  EXPECT_EQ(interpreter.run("copy a.txt C.TXT"), 0);
  EXPECT_EQ(temp.read("c/jobs/C.TXT"), "alpha");
  EXPECT_EQ(interpreter.run("copy b.txt c.txt"), 0);  // an existing target is replaced
  EXPECT_EQ(temp.read("c/jobs/C.TXT"), "beta");
  // The target is a folder, so each matching file is copied into it under its own name instead of
  // being joined into one.
  EXPECT_EQ(interpreter.run("copy *.txt art"), 0);
  EXPECT_EQ(temp.read("c/jobs/ART/A.TXT"), "alpha");
  EXPECT_EQ(temp.read("c/jobs/ART/C.TXT"), "beta");
  // A bare drive stands for that drive's current directory, here its root.
  EXPECT_EQ(interpreter.run("copy art\\a.txt d:"), 0);
  EXPECT_EQ(temp.read("d/A.TXT"), "alpha");
  lines.clear();
  // Both names mean one file. It has to be noticed before the target is opened for writing, or the
  // source would be emptied; the content is checked below for that reason.
  EXPECT_NE(interpreter.run("copy a.txt A.TXT"), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"File cannot be copied onto itself", "        0 file(s) copied"}));
  EXPECT_EQ(temp.read("c/jobs/a.txt"), "alpha");
  EXPECT_NE(interpreter.run("copy a.txt \\NOSUCH\\X.TXT"), 0);
  EXPECT_NE(interpreter.run("copy"), 0);
}

// A source the host fails to read is a failed copy, whatever it goes to:
// /proc/self is drive E:, where MEM fails its reads with EIO and MAPS reads.
TEST_F(InterpreterTest, ACopyThatCannotReadItsSourceFails) {
  // The fixture has no drive E:, so this test builds its own machine and interpreter, which show
  // their lines in the same list.
  DosDrives withProc({{'C', (temp.path() / "c").string()}, {'E', "/proc/self"}}, 'C', "\\");
  Machine proc(clock, withProc, console);
  RecordingPorts ports;
  proc.printerPorts = &ports;
  CommandInterpreter copier(proc);
  copier.setOutput([this](std::string_view line) { lines.emplace_back(line); });
  EXPECT_NE(copier.run("copy E:\\MEM C:\\ONE.TXT"), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"Read fault error reading E:\\MEM", "        0 file(s) copied"}));
  // A failed copy leaves no empty or partial target behind.
  EXPECT_FALSE(temp.exists("c/ONE.TXT"));
  // Joined with a file that reads: the joined file would lack it.
  lines.clear();
  // The wildcard matches several files and the target is a single one, so they are joined. One
  // unreadable source fails the whole copy, even though another could be read.
  EXPECT_NE(copier.run("copy E:\\M?????.* C:\\JOINED.TXT"), 0);
  EXPECT_EQ(lines.back(), "        0 file(s) copied");
  EXPECT_FALSE(temp.exists("c/JOINED.TXT"));
  lines.clear();
  EXPECT_NE(copier.run("copy /b E:\\MEM lpt1:"), 0);
  EXPECT_EQ(lines.front(), "Read fault error reading E:\\MEM");
  EXPECT_EQ(ports.ended[1], 1);  // the port's job ends all the same
}

TEST_F(InterpreterTest, ChangeDirectory) {
  fs::create_directories(temp.path() / "c/jobs/Art Work");
  // The folder's name holds a blank, so the command reaches it by its short DOS name, and the
  // current directory is then kept in that form.
  EXPECT_EQ(interpreter.run("cd ART~Y9TV"), 0);
  EXPECT_EQ(drives.currentDirectory('C'), "\\JOBS\\ART~Y9TV");
  EXPECT_EQ(interpreter.run("cd"), 0);
  // The word ends at the dot or the backslash, so "cd.." and "cd\" need no blank. Both show
  // nothing, as the list at the end proves.
  EXPECT_EQ(interpreter.run("cd.."), 0);
  EXPECT_EQ(interpreter.run("cd\\"), 0);
  EXPECT_EQ(drives.currentDirectory('C'), "\\");
  EXPECT_NE(interpreter.run("cd nosuch"), 0);
  EXPECT_EQ(lines, (std::vector<std::string>{"C:\\JOBS\\ART~Y9TV", "Invalid directory"}));
}

TEST_F(InterpreterTest, HandOverRunsTheStuffedCommandLine) {
  writeTool("c/prog/Kgui", "kgui", 5);
  BiosKeyboard& keyboard = machine.keyboard();
  // Without an Enter the four keys must stay in the buffer, as the rest of the command may still
  // come. nullopt tells this from a program that ran and gave 0.
  for (char c : std::string("Kgui")) keyboard.push({static_cast<uint8_t>(c), 0});
  EXPECT_EQ(runHandOver(machine, interpreter), std::nullopt);  // no Enter yet: nothing runs
  EXPECT_EQ(keyboard.count(), 4);
  keyboard.push({13, 0});
  EXPECT_EQ(runHandOver(machine, interpreter), 5);
  EXPECT_EQ(whoRan(), "kgui");
  EXPECT_EQ(keyboard.count(), 0);

  // Line editing as DOS does it; keys after the Enter stay.
  for (char c : std::string("xyz\x1bKgx\bui x\r")) keyboard.push({static_cast<uint8_t>(c), 0});
  keyboard.push({0, scan::kF1});
  keyboard.push({'q', 0});
  EXPECT_EQ(runHandOver(machine, interpreter), 5);
  EXPECT_EQ(ran()[2], "[x]");
  // F1 and q came after the Enter and are left for whoever reads the keyboard next.
  EXPECT_EQ(keyboard.count(), 2);

  keyboard.clear();
  fs::remove(temp.path() / "c/prog/Kgui");
  for (char c : std::string("Kgui\r")) keyboard.push({static_cast<uint8_t>(c), 0});
  EXPECT_EQ(runHandOver(machine, interpreter), 1);
  EXPECT_EQ(lines, std::vector<std::string>{"Bad command or file name"});
}

// The hand-over: each program finds the other beside itself, and only the
// batch that Kgui wrote runs; nothing planted in the current directory (a
// batch, a .COM, a host executable) takes their place.
TEST_F(InterpreterTest, HandOverIsNotTakenOverByPlantedFiles) {
  const auto stuff = [this](const std::string& keys) {
    for (char c : keys) machine.keyboard().push({static_cast<uint8_t>(c), 0});
  };
  writeTool("c/prog/Kgui", "kgui");
  writeTool("c/prog/Korvo", "korvo");
  // A file laid in the way of a real one. Batches show "planted" in `lines` and the others record
  // it in ran.txt, so a test has to look at both.
  struct Planted {
    const char* file;
    bool batch;
  };
  const Planted planted[] = {{"c/jobs/KGUI.BAT", true},    {"c/jobs/Kgui.com", false},  {"c/jobs/kgui", false},
                             {"c/jobs/KORVO.BAT", true},   {"c/jobs/KORVO.COM", false}, {"c/jobs/korvo", false},
                             {"c/jobs/DO_KOR.COM", false}, {"c/jobs/do_kor.exe", false}};
  for (const auto& p : planted) {
    if (p.batch) temp.write(p.file, "@echo off\r\necho planted\r\n");
    else writeTool(p.file, "planted");
  }
  // Korvo with no arguments: Kgui.
  stuff("Kgui\r");
  EXPECT_EQ(runHandOver(machine, interpreter), 0);
  EXPECT_EQ(whoRan(), "kgui");

  // Kgui's print: its batch, with Korvo found beside the program.
  const std::string text = "@echo off\r\nKorvo C:\\IMG.TIF /P1\r\ndel do_kor.bat >nul\r\n";
  temp.write("c/jobs/do_kor.bat", text);
  // The hand-over knows its batch by name, host path and full text. It stays set for the later
  // steps of this test, which change only the file on disk.
  machine.handOverBatch = HandOverBatch{"do_kor.bat", (temp.path() / "c/jobs/do_kor.bat").string(), text};
  stuff("do_kor\r");
  EXPECT_EQ(runHandOver(machine, interpreter), 0);
  EXPECT_EQ(ran(), (std::vector<std::string>{"korvo", "1", "[C:\\IMG.TIF /P1]",
                                             fs::canonical(temp.path() / "c/jobs").string()}));
  EXPECT_FALSE(temp.exists("c/jobs/do_kor.bat"));
  EXPECT_TRUE(lines.empty()) << lines.front();

  // A batch changed since it was written, or gone, or a link in its place,
  // does not run.
  const std::string changed[] = {"@echo off\r\necho changed\r\n", "", "link"};
  for (const auto& content : changed) {
    lines.clear();
    fs::remove(temp.path() / "c/jobs/do_kor.bat");
    if (content == "link") {
      temp.write("c/jobs/real.bat", text);
      fs::create_symlink("real.bat", temp.path() / "c/jobs/do_kor.bat");
    } else if (!content.empty()) {
      temp.write("c/jobs/do_kor.bat", content);
    }
    stuff("do_kor\r");
    EXPECT_EQ(runHandOver(machine, interpreter), 1) << content;
    EXPECT_EQ(lines, std::vector<std::string>{"Batch file missing"}) << content;
    EXPECT_EQ(whoRan(), "(nothing)") << content;
  }

  // Planted beside the programs themselves (the drive folder that holds
  // Korvo and Kgui): the real programs still come first.
  for (const auto& p : planted) {
    // Takes the file name after the last slash: "c/jobs/KGUI.BAT" becomes "c/prog/KGUI.BAT". The
    // bare kgui and korvo are left out, as they differ from the real programs only in case.
    const std::string beside = std::string("c/prog/") + (std::strrchr(p.file, '/') + 1);
    if (p.batch) temp.write(beside, "@echo off\r\necho planted\r\n");
    else if (!std::string(p.file).ends_with("kgui") && !std::string(p.file).ends_with("korvo"))
      writeTool(beside, "planted");
  }
  stuff("Kgui\r");
  EXPECT_EQ(runHandOver(machine, interpreter), 0);
  EXPECT_EQ(whoRan(), "kgui");
  fs::remove(temp.path() / "c/jobs/do_kor.bat");
  temp.write("c/jobs/do_kor.bat", text);
  stuff("do_kor\r");
  EXPECT_EQ(runHandOver(machine, interpreter), 0);
  EXPECT_EQ(whoRan(), "korvo");
  // Two of these names were not written here; fs::remove simply returns false for a file that
  // doesn't exist.
  for (const auto& p : planted) fs::remove(temp.path() / "c/prog" / (std::strrchr(p.file, '/') + 1));

  // Without the programs beside it, the usual order again.
  fs::remove(temp.path() / "c/prog/Kgui");
  stuff("Kgui\r");
  runHandOver(machine, interpreter);
  EXPECT_EQ(whoRan(), "planted") << "Kgui.com, the first of the current directory";
}

// A signal that would end the parent (Korvo running Kgui, Kgui running its
// batch) goes on to the program it runs, which then ends: it is never left
// running without its parent. Nothing more runs after it.
TEST_F(InterpreterTest, EndingSignalsArePassedOnToTheProgramThatRuns) {
  for (const int signal : {SIGTERM, SIGHUP, SIGUSR1}) {
    // A new interpreter for each signal, because one that has seen an ending signal keeps it and
    // runs nothing more, as the second run below shows.
    CommandInterpreter parent(machine);
    parent.setOutput([this](std::string_view line) { lines.emplace_back(line); });
    // The script reports that it has started, then exec puts sleep in place of the shell, so the
    // signal passed on reaches the sleeping process itself.
    temp.write("c/jobs/Slow",
               "#!/bin/sh\necho started > '" + (temp.path() / "started").string() + "'\nexec /bin/sleep 20\n");
    fs::permissions(temp.path() / "c/jobs/Slow", fs::perms::owner_all);
    std::atomic<bool> returned = false;
    std::thread sender([&] {
      // Waits at most 500 times 10 ms, about 5 seconds, for the program to start; a signal sent
      // earlier would not test the passing on.
      for (int i = 0; i < 500 && !temp.exists("started"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // Once run() is back there is no program to pass the signal to, and it could end the test
      // process instead.
      if (!returned) ::kill(::getpid(), signal);  // to this whole process, as kill(1) would send it
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(parent.run("slow"), 128 + signal) << signal;
    returned = true;
    sender.join();
    // The program would sleep for 20 seconds, so returning within 10 means it was ended and not
    // waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << signal;
    EXPECT_EQ(parent.endingSignal(), signal);
    writeTool("c/jobs/Next", "next");
    EXPECT_EQ(parent.run("next"), 128 + signal);
    EXPECT_EQ(whoRan(), "(nothing)");
    // Otherwise the next round's sender would see the old file and send its signal too early.
    fs::remove(temp.path() / "started");
  }
}

// Kgui's batch cut off by a signal: the rest of it does not run, and the
// batch, which would have deleted itself at its end, does not stay behind.
TEST_F(InterpreterTest, AWrittenBatchCutOffByASignalIsRemoved) {
  temp.write("c/jobs/Slow",
             "#!/bin/sh\necho started > '" + (temp.path() / "started").string() + "'\nexec /bin/sleep 20\n");
  fs::permissions(temp.path() / "c/jobs/Slow", fs::perms::owner_all);
  writeTool("c/jobs/After", "after");
  // The text holds no del of itself, so if the file is gone afterwards, the interpreter removed
  // it.
  const std::string text = "@echo off\r\nslow\r\nafter\r\n";
  const auto batch = temp.write("c/jobs/do_kor.bat", text);
  std::atomic<bool> returned = false;
  std::thread sender([&] {
    for (int i = 0; i < 500 && !temp.exists("started"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!returned) ::kill(::getpid(), SIGTERM);
  });
  // The text is passed along with the path, as the batch must still hold what was written. SIGTERM
  // gives 128 + 15 = 143.
  EXPECT_EQ(interpreter.runWrittenBatch(batch.string(), text), 128 + SIGTERM);
  returned = true;
  sender.join();
  EXPECT_EQ(whoRan(), "(nothing)");
  EXPECT_FALSE(temp.exists("c/jobs/do_kor.bat"));
}

}  // namespace
}  // namespace platform
