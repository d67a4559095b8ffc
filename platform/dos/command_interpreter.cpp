#include "platform/dos/command_interpreter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/dos/dos_command.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/pc/program_exit.h"

namespace platform {
namespace {

constexpr int kFailed = 1;
constexpr size_t kMaxLine = 1024;  // batch lines are cut there, lines shown on CON broken
constexpr int32_t kCopyChunk = 32768;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The words of an argument text, cut at blanks; "/X" switches are split off
// (also when they stick to a name: "FILE/B") and dropped.
std::vector<std::string> namesOf(std::string_view text) {
  std::vector<std::string> names;
  std::string word;
  bool inSwitch = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (isBlank(c) || c == '/') {
      if (!word.empty() && !inSwitch) names.push_back(word);
      word.clear();
      inSwitch = c == '/';
    } else {
      word += c;
    }
  }
  return names;
}

// A pattern that every name matches ("*.*", "????????.???").
bool matchesEverything(std::string_view pattern) {
  return matchesPattern("A", pattern) && matchesPattern("ZZZZZZZZ.ZZZ", pattern);
}

struct Device {
  enum Kind { kNone, kNul, kCon, kPrinter } kind = kNone;
  int port = 0;
};

// DOS device names count in any folder and with any extension ("NUL",
// "C:\NUL.TXT", "LPT1:").
Device deviceOf(std::string_view name) {
  name = trimmed(name);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  name = namePart(name);
  const std::string base = upperCase(name.substr(0, name.find('.')));
  if (base == "NUL") return {Device::kNul, 0};
  if (base == "CON") return {Device::kCon, 0};
  if (base == "PRN") return {Device::kPrinter, 1};
  if (base.size() == 4 && base.compare(0, 3, "LPT") == 0 && base[3] >= '1' && base[3] <= '4')
    return {Device::kPrinter, base[3] - '0'};
  return {};
}

std::string writeFault(int port) { return "Write fault error writing device LPT" + std::to_string(port); }

std::string copiedLine(int count) {
  std::string number = std::to_string(count);
  if (number.size() < 9) number.insert(0, 9 - number.size(), ' ');
  return number + " file(s) copied";
}

bool isExecutableFile(const std::string& path, bool batch) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), batch ? R_OK : X_OK) == 0;
}

std::string hostJoin(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

CommandInterpreter::CommandInterpreter(Machine& machine) : machine_(machine) {
  setOutput([](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
}

void CommandInterpreter::setOutput(LineOutput output) {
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
  const LineOutput outer = sink_;
  const Device device = deviceOf(redirection.target);
  std::unique_ptr<File> file;
  bool portFailed = false;
  if (device.kind == Device::kNul) {
    sink_ = [](std::string_view) {};
  } else if (device.kind == Device::kPrinter) {
    sink_ = [this, &portFailed, port = device.port](std::string_view text) {
      const std::string bytes = std::string(text) + "\r\n";
      if (!portFailed && !(machine_.printerPorts && machine_.printerPorts->writePort(port, bytes))) {
        portFailed = true;
        if (output_) output_(writeFault(port));
      }
    };
  } else if (device.kind == Device::kNone) {
    file = redirection.append ? machine_.drives().openAppend(redirection.target)
                              : machine_.drives().create(redirection.target);
    if (!file) {
      say("File creation error");
      return {kFailed, false};
    }
    sink_ = [&file](std::string_view text) {
      const std::string bytes = std::string(text) + "\r\n";
      file->write(bytes.data(), static_cast<int32_t>(bytes.size()));
    };
  }
  Outcome outcome = executeCommand(command, redirection);
  sink_ = outer;
  if (device.kind == Device::kPrinter && machine_.printerPorts && !machine_.printerPorts->endPortOutput(device.port) &&
      !portFailed) {
    portFailed = true;
    if (output_) output_(writeFault(device.port));
  }
  if (file && !file->close()) {
    say("Write fault error writing " + redirection.target);
    if (outcome.status == 0) outcome.status = kFailed;
  }
  if (portFailed && outcome.status == 0) outcome.status = kFailed;
  return outcome;
}

CommandInterpreter::Outcome CommandInterpreter::executeCommand(const DosCommand& command,
                                                               const Redirection& redirection) {
  using B = DosCommand::BuiltIn;
  switch (command.kind) {
    case DosCommand::Kind::kNothing:
    case DosCommand::Kind::kSyntaxError: return {};
    case DosCommand::Kind::kBuiltIn:
      switch (command.builtIn) {
        case B::kEcho: return {echo(command.arguments), false};
        case B::kRem:
        case B::kNone: return {};
        case B::kChangeDirectory: return {changeDirectory(command.arguments), false};
        case B::kDelete: return {del(command.arguments), false};
        case B::kCopy: return {copy(command.arguments), false};
      }
      return {};
    case DosCommand::Kind::kDriveChange:
      if (machine_.drives().setCurrentDrive(command.drive)) return {};
      say("Invalid drive fileSpec");
      return {kFailed, false};
    case DosCommand::Kind::kProgram: break;
  }
  const std::string_view name = command.program;
  const std::string_view tail = command.tail;

  // Where to look: the folder that the name gives, or the search folders.
  DosDrives& drives = machine_.drives();
  std::string base(namePart(name));
  std::vector<std::string> folders;
  if (!folderPart(name).empty()) {
    if (auto host = drives.hostPath(folderPath(name))) folders.push_back(*host);
  } else {
    const auto here = drives.hostPath(std::string(1, drives.currentDrive()) + ":");
    std::string besideProgram;
    if (!machine_.programPath.empty()) {
      if (auto host = drives.hostPath(folderPath(machine_.programPath))) besideProgram = *host;
    }
    if (besideProgram.empty()) besideProgram = std::filesystem::path(runningProgramHostPath()).parent_path().string();
    if (search_ == Search::kBesideProgramFirst && !besideProgram.empty()) folders.push_back(besideProgram);
    if (here) folders.push_back(*here);
    if (search_ == Search::kCurrentDirectoryFirst && !besideProgram.empty()) folders.push_back(besideProgram);
    if (auto path = machine_.environment("PATH")) {
      std::string_view entries = *path;
      while (!entries.empty()) {
        const size_t colon = entries.find(':');
        const std::string_view entry = entries.substr(0, colon);
        // Empty and relative entries would depend on the host's working
        // directory, which is not the DOS one: skipped.
        if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
        entries.remove_prefix(colon == std::string_view::npos ? entries.size() : colon + 1);
      }
    }
  }

  std::vector<std::string> candidates;
  const size_t dot = base.find('.');
  const std::string extension = dot == std::string::npos ? "" : upperCase(base.substr(dot + 1));
  if (isShortName(base)) {
    if (extension.empty()) {
      candidates = {base + ".COM", base + ".EXE", base + ".BAT", base};
    } else if (extension == "COM" || extension == "EXE" || extension == "BAT") {
      candidates = {base};
    }
  }
  for (const auto& folder : folders) {
    for (const auto& candidate : candidates) {
      const auto host = hostNameIn(folder, candidate);
      if (!host) continue;
      const bool batch = upperCase(candidate).ends_with(".BAT");
      const std::string path = hostJoin(folder, *host);
      if (!isExecutableFile(path, batch)) continue;
      if (!batch) return {startProgram(path, tail, redirection), true};
      if (inBatch_) {
        nextBatch_ = path;
        return {};
      }
      return {runBatchFile(path), true};
    }
  }
  say("Bad command or file name");
  return {kFailed, false};
}

int CommandInterpreter::runBatchFile(const std::string& hostPath) {
  auto file = std::make_unique<std::ifstream>(hostPath, std::ios::binary);
  if (!*file) {
    say("Batch file missing");
    return kFailed;
  }
  return runBatch(std::move(file));
}

namespace {

// Whether a file holds exactly this text, read without following a link put
// in its place.
bool holdsExactly(const std::string& hostPath, std::string_view text) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  std::string held;
  char buffer[4096];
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
  const int status = runBatch(std::make_unique<std::istringstream>(std::string(text), std::ios::binary));
  // Cut off by a signal before its end, which would have deleted it: the
  // batch does not stay behind to be run again by mistake.
  if (endingSignal_ != 0 && holdsExactly(hostPath, text)) ::unlink(hostPath.c_str());
  return status;
}

int CommandInterpreter::runBatch(std::unique_ptr<std::istream> batch) {
  const bool wasInBatch = inBatch_;
  const bool echoBefore = echo_;
  inBatch_ = true;
  int status = 0;
  // A file stays open while it runs, so a batch that deletes itself goes on
  // to its end; a batch that starts another one ends there.
  while (batch && endingSignal_ == 0) {
    std::string line;
    bool ended = false;
    while (!ended && endingSignal_ == 0) {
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
      if (echo_ && !shown.empty() && shown.front() != '@') say(prompt() + line);
      const Outcome outcome = execute(line);
      if (outcome.program || outcome.status != 0) status = outcome.status;
      if (nextBatch_) break;
    }
    batch.reset();
    if (nextBatch_ && endingSignal_ == 0) {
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
  echo_ = echoBefore;
  return status;
}

int CommandInterpreter::startProgram(const std::string& hostPath, std::string_view tail,
                                     const Redirection& redirection) {
  std::string output;
  if (redirection.present) {
    const Device device = deviceOf(redirection.target);
    if (device.kind == Device::kNul) {
      output = "/dev/null";
    } else if (device.kind == Device::kPrinter) {
      // A program's output cannot be routed to a printer port.
      if (output_) output_(writeFault(device.port));
      return kFailed;
    } else if (device.kind == Device::kNone) {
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

int CommandInterpreter::echo(std::string_view afterName) {
  // "ECHO." always prints; otherwise the character after ECHO separates.
  if (!afterName.empty() && afterName.front() == '.') {
    say(afterName.substr(1));
    return 0;
  }
  const std::string_view text = afterName.empty() ? afterName : afterName.substr(1);
  const std::string word = upperCase(trimmed(text));
  if (word.empty()) {
    say(echo_ ? "ECHO is on" : "ECHO is off");
  } else if (word == "ON") {
    echo_ = true;
  } else if (word == "OFF") {
    echo_ = false;
  } else {
    say(text);
  }
  return 0;
}

int CommandInterpreter::changeDirectory(std::string_view afterName) {
  DosDrives& drives = machine_.drives();
  const std::string_view target = trimmed(afterName);
  if (target.empty() || (target.size() == 2 && target[1] == ':')) {
    const char drive = target.empty() ? drives.currentDrive() : upperCaseLetter(target[0]);
    if (!drives.driveIsValid(drive)) {
      say("Invalid drive fileSpec");
      return kFailed;
    }
    say(std::string(1, drive) + ":" + drives.currentDirectory(drive));
    return 0;
  }
  if (drives.setCurrentDirectory(target)) return 0;
  say("Invalid directory");
  return kFailed;
}

bool CommandInterpreter::isFolder(const std::string& dosPath) const {
  const auto host = machine_.drives().hostPath(dosPath);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CommandInterpreter::confirm() {
  // Where no key can answer, the question is not asked: the answer is no.
  if (!machine_.console().keyWaitsAnswered()) return false;
  say("All files in directory will be deleted!");
  say("Are you sure (Y/N)?");
  std::optional<char> answer;
  while (auto key = machine_.waitKey()) {
    if (key->character == '\r') break;
    if (key->character >= ' ' && !answer) answer = upperCaseLetter(static_cast<char>(key->character));
  }
  return answer == 'Y';
}

int CommandInterpreter::del(std::string_view afterName) {
  const auto names = namesOf(afterName);
  if (names.empty()) {
    say("Required parameter missing");
    return kFailed;
  }
  if (names.size() > 1) {
    say("Too many parameters - " + names[1]);
    return kFailed;
  }
  DosDrives& drives = machine_.drives();
  std::string fileSpec = names[0];
  if (isFolder(fileSpec)) fileSpec = joinPath(fileSpec, "*.*");
  const std::string prefix(folderPart(fileSpec));
  if (matchesEverything(std::string_view(fileSpec).substr(prefix.size())) && !confirm()) return 0;
  const auto matches = drives.find(fileSpec, 0);
  if (matches.empty()) {
    say("File not found");
    return kFailed;
  }
  int status = 0;
  for (const auto& match : matches) {
    if ((match.attributes & attr::kReadOnly) || !drives.remove(prefix + match.name)) {
      say("Access denied - " + match.name);
      status = kFailed;
    }
  }
  return status;
}

bool CommandInterpreter::copyFileTo(const std::string& sourcePath, const std::string& targetPath) {
  DosDrives& drives = machine_.drives();
  if (drives.hostPath(sourcePath) == drives.hostPath(targetPath)) {
    say("File cannot be copied onto itself");
    return false;
  }
  auto source = drives.openRead(sourcePath);
  if (!source) {
    say("File not found - " + sourcePath);
    return false;
  }
  auto target = drives.create(targetPath);
  if (!target) {
    say("File creation error - " + targetPath);
    return false;
  }
  std::vector<char> buffer(kCopyChunk);
  bool written = true;
  for (int32_t n; written && (n = source->read(buffer.data(), kCopyChunk)) > 0;)
    written = target->write(buffer.data(), n) == n;
  if (!target->close() || !written) {
    drives.remove(targetPath);
    say("Insufficient disk space");
    return false;
  }
  return true;
}

int CommandInterpreter::copy(std::string_view afterName) {
  const auto names = namesOf(afterName);
  if (names.empty()) {
    say("Required parameter missing");
    return kFailed;
  }
  if (names.size() > 2) {
    say("Too many parameters - " + names[2]);
    return kFailed;
  }
  DosDrives& drives = machine_.drives();
  std::string source = names[0];
  if (isFolder(source)) source = joinPath(source, "*.*");
  const std::string sourcePrefix(folderPart(source));
  const auto matches = drives.find(source, 0);
  if (matches.empty()) {
    say("File not found - " + names[0]);
    say(copiedLine(0));
    return kFailed;
  }

  const std::string destination = names.size() > 1 ? names[1] : std::string(1, drives.currentDrive()) + ":";
  const Device device = deviceOf(destination);
  int copied = 0;
  bool failed = false;
  if (device.kind != Device::kNone) {
    std::vector<char> buffer(kCopyChunk);
    for (const auto& match : matches) {
      auto file = drives.openRead(sourcePrefix + match.name);
      if (!file) {
        say("File not found - " + match.name);
        failed = true;
        continue;
      }
      std::string line;  // what goes to CON is shown by lines
      bool ok = true;
      for (int32_t n; ok && (n = file->read(buffer.data(), kCopyChunk)) > 0;) {
        const std::string_view bytes(buffer.data(), static_cast<size_t>(n));
        if (device.kind == Device::kPrinter) {
          ok = machine_.printerPorts && machine_.printerPorts->writePort(device.port, bytes);
        } else if (device.kind == Device::kCon) {
          for (char c : bytes) {
            if (c == '\n' || line.size() >= kMaxLine) {
              say(line);
              line.clear();
            }
            if (c != '\n' && c != '\r') line += c;
          }
        }
      }
      // Each file copied to a port is one print job.
      if (device.kind == Device::kPrinter && machine_.printerPorts) {
        const bool ended = machine_.printerPorts->endPortOutput(device.port);
        ok = ended && ok;
      }
      if (!ok) {
        say(writeFault(device.port));
        failed = true;
        break;
      }
      if (!line.empty()) say(line);
      ++copied;
    }
  } else if (isFolder(destination)) {
    for (const auto& match : matches) {
      if (copyFileTo(sourcePrefix + match.name, joinPath(destination, match.name))) ++copied;
      else failed = true;
    }
  } else if (matches.size() == 1) {
    if (copyFileTo(sourcePrefix + matches[0].name, destination)) ++copied;
    else failed = true;
  } else {
    // Several files into one: DOS joins them.
    std::vector<char> buffer(kCopyChunk);
    auto target = drives.create(destination);
    if (!target) {
      say("File creation error - " + destination);
      failed = true;
    } else {
      bool written = true;
      for (const auto& match : matches) {
        if (drives.hostPath(sourcePrefix + match.name) == drives.hostPath(destination)) continue;
        auto file = drives.openRead(sourcePrefix + match.name);
        if (!file) continue;
        for (int32_t n; written && (n = file->read(buffer.data(), kCopyChunk)) > 0;)
          written = target->write(buffer.data(), n) == n;
      }
      if (!target->close() || !written) {
        drives.remove(destination);
        say("Insufficient disk space");
        failed = true;
      } else {
        copied = 1;
      }
    }
  }
  say(copiedLine(copied));
  return failed || copied == 0 ? kFailed : 0;
}

}  // namespace platform
