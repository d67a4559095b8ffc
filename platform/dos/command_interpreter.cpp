#include "platform/dos/command_interpreter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos/copy_pump.h"
#include "platform/dos/dos_command.h"
#include "platform/dos/dos_drives.h"
#include "platform/pc/program_exit.h"

namespace platform {
namespace {

constexpr int kFailed = 1;
constexpr size_t kMaxLine = 1024;  // batch lines are cut there, lines shown on CON broken

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

CommandInterpreter::CommandInterpreter(Machine& machine)
    : machine_(machine), builtIns_(machine, [this](std::string_view line) { say(line); }) {
  setOutput([](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
}

void CommandInterpreter::setOutput(LineOutput output) {
  // The two are kept apart so that a printer fault can still be shown through output_ while sink_
  // leads elsewhere.
  output_ = std::move(output);
  sink_ = output_;
}

void CommandInterpreter::say(std::string_view line) {
  if (sink_) sink_(line);
}

std::string CommandInterpreter::prompt() const {
  const DosDrives& drives = machine_.drives();
  return std::string(1, drives.currentDrive()) + ":" + drives.currentDirectory(drives.currentDrive()) + ">";
}

int CommandInterpreter::run(std::string_view commandLine) {
  if (endingSignal_ != 0) return status::ofSignal(endingSignal_);  // this process is ending: nothing more runs
  return execute(commandLine).status;
}

CommandInterpreter::Outcome CommandInterpreter::execute(std::string_view rawLine) {
  const DosCommand command = parseDosCommand(rawLine);
  if (command.kind == DosCommand::Kind::kSyntaxError) {
    say("Syntax error");
    return {kFailed, false};
  }
  Redirection redirection;
  if (command.output) {
    redirection.present = true;
    redirection.append = command.append;
    redirection.target = *command.output;
  }
  if (!redirection.present) return executeCommand(command, redirection);

  // Built-in commands write their lines to the target instead (until the
  // command ends: an outer redirection then holds again).
  const DosDevice device = dosDeviceOf(redirection.target);
  std::unique_ptr<ByteTarget> target;
  if (device.kind == DosDevice::kNul) {
    target = nulTarget();
  } else if (device.kind == DosDevice::kPrinter) {
    target = portTarget(machine_.printerPorts, device.port);
  } else if (device.kind == DosDevice::kNone) {
    auto file = redirection.append ? machine_.drives().openAppend(redirection.target)
                                   : machine_.drives().create(redirection.target);
    if (!file) {
      say("File creation error");
      return {kFailed, false};
    }
    target = fileTarget(std::move(file));
  }
  if (!target) return executeCommand(command, redirection);  // CON: as without

  // A port that did not take a line is told of once, on the interpreter's
  // own output; a file's failure shows when it is closed.
  bool failed = false;
  auto portFault = [&] {
    if (!failed && device.kind == DosDevice::kPrinter && output_) output_(writeFaultText(device.port));
    failed = true;
  };
  const LineOutput outer = sink_;
  sink_ = [&](std::string_view text) {
    if (!failed && !target->put(std::string(text) + "\r\n")) portFault();
  };
  Outcome outcome = executeCommand(command, redirection);
  sink_ = outer;
  if (!target->end()) {
    if (device.kind == DosDevice::kPrinter) portFault();
    else say("Write fault error writing " + redirection.target);
    failed = true;
  }
  if (failed && outcome.status == 0) outcome.status = kFailed;
  return outcome;
}

CommandInterpreter::Outcome CommandInterpreter::executeCommand(const DosCommand& command,
                                                               const Redirection& redirection) {
  switch (command.kind) {
    case DosCommand::Kind::kNothing:
    case DosCommand::Kind::kSyntaxError: return {};
    case DosCommand::Kind::kBuiltIn: return {builtIns_.run(command.builtIn, command.arguments), false};
    case DosCommand::Kind::kDriveChange:
      if (machine_.drives().setCurrentDrive(command.drive)) return {};
      say("Invalid drive fileSpec");
      return {kFailed, false};
    case DosCommand::Kind::kProgram: break;
  }
  const auto program = findProgram(machine_, command.program, search_);
  if (!program) {
    say("Bad command or file name");
    return {kFailed, false};
  }
  if (!program->batch) return {startProgram(program->hostPath, command.tail, redirection), true};
  if (inBatch_) {
    nextBatch_ = program->hostPath;
    return {};
  }
  return {runBatchFile(program->hostPath), true};
}

int CommandInterpreter::runBatchFile(const std::string& hostPath) {
  auto file = std::make_unique<std::ifstream>(hostPath, std::ios::binary);
  if (!*file) {
    say("Batch file missing");
    return kFailed;
  }
  return runBatch(std::move(file), hostPath);
}

namespace {

// Whether a file holds exactly this text, read without following a link put
// in its place.
bool holdsExactly(const std::string& hostPath, std::string_view text) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::string held;
  char buffer[4096];
  // Reading stops as soon as more than the expected length is held, since the texts then differ
  // anyway. A read interrupted by a signal is tried again.
  for (ssize_t n; held.size() <= text.size() && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    held.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return held == text;
}

}  // namespace

int CommandInterpreter::runWrittenBatch(const std::string& hostPath, std::string_view text) {
  if (!holdsExactly(hostPath, text)) {
    say("Batch file missing");
    return kFailed;
  }
  const int status = runBatch(std::make_unique<std::istringstream>(std::string(text), std::ios::binary), hostPath);
  // Cut off by a signal before its end, which would have deleted it: the
  // batch does not stay behind to be run again by mistake.
  if (endingSignal_ != 0 && holdsExactly(hostPath, text)) ::unlink(hostPath.c_str());
  return status;
}

int CommandInterpreter::runBatch(std::unique_ptr<std::istream> batch, const std::string& hostPath) {
  const bool wasInBatch = inBatch_;
  const bool echoBefore = builtIns_.echoIsOn();
  inBatch_ = true;
  int status = 0;
  // The batches that took over from one another: one that comes again
  // would run for ever (no line can tell a later run from the first).
  std::vector<std::string> chain = {hostPath};
  bool interrupted = false;
  // A file stays open while it runs, so a batch that deletes itself goes on
  // to its end; a batch that starts another one ends there.
  while (batch && endingSignal_ == 0 && !interrupted) {
    std::string line;
    bool ended = false;
    while (!ended && endingSignal_ == 0 && !interrupted) {
      line.clear();
      int c;
      while ((c = batch->get()) != EOF && c != '\n' && c != 0x1A)
        if (line.size() < kMaxLine) line += static_cast<char>(c);
      if (c == EOF || c == 0x1A) {
        ended = true;
        if (line.empty()) break;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string_view shown = trimmed(line);
      if (builtIns_.echoIsOn() && !shown.empty() && shown.front() != '@') say(prompt() + line);
      const Outcome outcome = execute(line);
      if (outcome.program || outcome.status != 0) status = outcome.status;
      // Ctrl+C or Ctrl+\ ended the program: the batch ends with it.
      interrupted = outcome.program &&
                    (outcome.status == status::ofSignal(SIGINT) || outcome.status == status::ofSignal(SIGQUIT));
      if (nextBatch_) break;
    }
    batch.reset();
    if (nextBatch_ && std::find(chain.begin(), chain.end(), *nextBatch_) != chain.end()) {
      say("Batch file " + std::filesystem::path(*nextBatch_).filename().string() + " runs itself: ended");
      status = kFailed;
    } else if (nextBatch_ && endingSignal_ == 0 && !interrupted) {
      chain.push_back(*nextBatch_);
      auto next = std::make_unique<std::ifstream>(*nextBatch_, std::ios::binary);
      if (*next) {
        batch = std::move(next);
      } else {
        say("Batch file missing");
        status = kFailed;
      }
    }
    nextBatch_.reset();
  }
  inBatch_ = wasInBatch;
  builtIns_.setEcho(echoBefore);
  return status;
}

int CommandInterpreter::startProgram(const std::string& hostPath, std::string_view tail,
                                     const Redirection& redirection) {
  std::string output;
  if (redirection.present) {
    const DosDevice device = dosDeviceOf(redirection.target);
    if (device.kind == DosDevice::kNul) {
      output = "/dev/null";
    } else if (device.kind == DosDevice::kPrinter) {
      // A program's output cannot be routed to a printer port.
      if (output_) output_(writeFaultText(device.port));
      return kFailed;
    } else if (device.kind == DosDevice::kNone) {
      const auto host = machine_.drives().hostPath(redirection.target);
      if (!host) {
        say("File creation error");
        return kFailed;
      }
      output = *host;
    }
  }

  ProgramLaunch launch;
  launch.hostPath = hostPath;
  if (!tail.empty()) launch.arguments.emplace_back(tail);
  // The program starts in the current DOS directory, and PWD says so.
  const auto here = machine_.drives().hostPath(std::string(1, machine_.drives().currentDrive()) + ":");
  launch.environment = machine_.environmentBlock();
  std::erase_if(launch.environment, [](const std::string& e) { return e.starts_with("PWD="); });
  if (here) {
    launch.environment.push_back("PWD=" + *here);
    launch.workingFolder = *here;
  }
  launch.outputPath = output;
  launch.appendOutput = redirection.append;
  const ProgramOutcome outcome = machine_.programs ? machine_.programs->run(launch) : ProgramOutcome{};
  if (!outcome.started) {
    say("Bad command or file name");
    return kFailed;
  }
  endingSignal_ = outcome.endingSignal;
  return outcome.status;
}

}  // namespace platform
