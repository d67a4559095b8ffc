#pragma once
// The command interpreter's built-in commands, run with the text after
// their name:
//
// - ECHO (text, ON, OFF, "ECHO." for an empty line), REM, CD / CHDIR;
// - DEL / ERASE with wildcards: the matching files (never folders, hidden or
//   read-only files) in the folder of the given path; "*.*" asks first;
// - COPY [/B] SOURCE [DEST]: files to a file, a folder, NUL, CON or a
//   printer port (LPT1: to LPT4:, PRN), through the machine's printer-port
//   service; several files into one file are joined. The copy is always
//   binary; /A, /B, /V and /Y are accepted and ignored. A file that cannot
//   be read is a failure: a joined file that lacks one is removed.
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/dos_command.h"
#include "platform/pc/machine.h"

namespace platform {

class BuiltInCommands {
 public:
  using LineOutput = std::function<void(std::string_view line)>;

  // The lines the commands show go to say.
  BuiltInCommands(Machine& machine, LineOutput say) : machine_(machine), say_(std::move(say)) {}

  // 0 when the command worked, 1 when it failed (after its message).
  int run(DosCommand::BuiltIn command, std::string_view arguments);

  bool echoIsOn() const { return echo_; }
  void setEcho(bool on) { echo_ = on; }

 private:
  int echo(std::string_view afterName);
  int changeDirectory(std::string_view afterName);
  int del(std::string_view afterName);
  int copy(std::string_view afterName);
  bool isFolder(const std::string& dosPath) const;
  bool confirm();
  void say(std::string_view line) { say_(line); }

  Machine& machine_;
  LineOutput say_;
  bool echo_ = true;
};

}  // namespace platform
