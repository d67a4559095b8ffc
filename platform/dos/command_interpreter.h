#pragma once
// The built-in command interpreter that stands in for COMMAND.COM (whatever
// COMSPEC says: command lines are never handed to a host shell). It parses
// each line itself, as "COMMAND /C line" would:
//
// - "X:" makes X the current drive;
// - the built-in commands ECHO, REM, CD, DEL and COPY (built_in_commands.h);
// - ">target" and ">>target" send the command's output to a file or device
//   (">nul" discards it); "<" and "|" are not interpreted;
// - anything else is a program, found as program_search.h says. Batch
//   files run here, line by line; a batch started from a batch takes over
//   from it, as in DOS. Other programs are started directly (no shell) in
//   the current DOS directory, with the command tail (the text after the
//   name, leading blanks skipped, trailing blanks kept) as their one
//   argument, or none when it is empty.
//
// While a program runs, the signals that would end this process (SIGTERM,
// SIGHUP, SIGUSR1 and the like) are passed on to it, so it is never left
// running without its parent; once it has ended, the terminal modes are put
// back if it was ended by a signal without putting them back itself, and
// nothing more runs (endingSignal() tells which signal came). SIGINT and
// SIGQUIT are ignored meanwhile: the terminal sends them to the program too.
//
// Batch lines are not expanded (no %1 or %NAME%). A batch that comes
// again in the chain of batches that took over from one another ends it
// (it would run for ever), and a program that Ctrl+C or Ctrl+\ ended ends
// its batch.
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/built_in_commands.h"
#include "platform/dos/dos_command.h"
#include "platform/dos/program_search.h"
#include "platform/pc/machine.h"

namespace platform {

class CommandInterpreter {
 public:
  using LineOutput = std::function<void(std::string_view line)>;

  explicit CommandInterpreter(Machine& machine);

  // Where the interpreter's own lines (ECHO, messages) go; until set, to
  // standard output.
  void setOutput(LineOutput output);

  // Runs one command line and returns its status: a program's exit status
  // (128 + the signal when a signal ended it), for a batch that of the last
  // program it ran or of the last built-in command that failed in it, 0 for
  // a built-in command that worked, 1 for one that failed ("Bad command or
  // file name" for a command that is not there).
  int run(std::string_view commandLine);

  // Where a program named without a folder is looked for first.
  using Search = ProgramSearch;
  void setProgramSearch(Search search) { search_ = search; }

  // Runs a batch that a program wrote at hostPath, from the text it wrote:
  // when the file no longer holds exactly that text (changed or gone), it
  // does not run ("Batch file missing"); when a signal cuts it off, the
  // file is removed if it still holds that text. The status as for run().
  int runWrittenBatch(const std::string& hostPath, std::string_view text);

  // The signal that this process received while a program ran and that was
  // passed on to it; 0 when none came.
  int endingSignal() const { return endingSignal_; }

  bool echoIsOn() const { return builtIns_.echoIsOn(); }

 private:
  struct Outcome {
    int status = 0;
    bool program = false;  // set the batch's status even when 0
  };
  struct Redirection {
    bool present = false;
    bool append = false;
    std::string target;
  };

  Outcome execute(std::string_view line);
  Outcome executeCommand(const DosCommand& command, const Redirection& redirection);
  int runBatchFile(const std::string& hostPath);
  int runBatch(std::unique_ptr<std::istream> batch, const std::string& hostPath);
  int startProgram(const std::string& hostPath, std::string_view tail, const Redirection& redirection);
  std::string prompt() const;
  void say(std::string_view line);

  Machine& machine_;
  LineOutput output_;
  LineOutput sink_;  // output_, or the redirection of the running command
  BuiltInCommands builtIns_;
  bool inBatch_ = false;
  std::optional<std::string> nextBatch_;  // a batch started from a batch
  ProgramSearch search_ = ProgramSearch::kCurrentDirectoryFirst;
  int endingSignal_ = 0;
};

}  // namespace platform
