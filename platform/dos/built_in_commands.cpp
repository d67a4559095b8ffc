/*
 * Runs one already parsed built-in command and turns it into a status plus lines sent through say.
 * The dispatcher hands the raw text after the command name to a handler. DEL and COPY cut that
 * text into names, widen a folder to all its files, and let the drives object find the matches.
 * They then work through the matches one at a time, carrying on after some failures. The echo flag
 * is the only state kept here from one command to the next; current drive and directories live in
 * the machine's drives.
 */
#include "platform/dos/built_in_commands.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/dos/copy_pump.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"

namespace platform {
namespace {

constexpr int kFailed = 1;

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
  // Goes one step past the end, where a made-up blank closes the last word. For "FILE/B C:" the
  // slash stores FILE and opens a switch, the blank drops B, and the made-up blank stores "C:".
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
  // Two probes stand for all names: a one-letter name without extension and a full 8.3 name.
  // "A*.*" passes the first but fails the second.
  return matchesPattern("A", pattern) && matchesPattern("ZZZZZZZZ.ZZZ", pattern);
}

std::string copiedLine(int count) {
  std::string number = std::to_string(count);
  // Right-aligns the count in nine columns, so 3 gets eight blanks before it. The size check
  // matters because the unsigned subtraction would wrap for a ten-digit count.
  if (number.size() < 9) number.insert(0, 9 - number.size(), ' ');
  return number + " file(s) copied";
}

}  // namespace

int BuiltInCommands::run(DosCommand::BuiltIn command, std::string_view arguments) {
  using B = DosCommand::BuiltIn;
  switch (command) {
    case B::kEcho: return echo(arguments);
    case B::kRem:
    case B::kNone: return 0;
    case B::kChangeDirectory: return changeDirectory(arguments);
    case B::kDelete: return del(arguments);
    case B::kCopy: return copy(arguments);
  }
  return 0;
}

int BuiltInCommands::echo(std::string_view afterName) {
  // "ECHO." always prints; otherwise the character after ECHO separates.
  if (!afterName.empty() && afterName.front() == '.') {
    say(afterName.substr(1));
    return 0;
  }
  // Only the one separator is cut, so further leading blanks are printed as typed. The trimmed,
  // upper-case copy serves just to recognise ON, OFF and an empty text.
  const std::string_view text = afterName.empty() ? afterName : afterName.substr(1);
  const std::string word = upperCase(trimmed(text));
  if (word.empty()) {
    say(echo_ ? "ECHO is on" : "ECHO is off");
  } else if (word == "ON") {
    echo_ = true;
  } else if (word == "OFF") {
    // The interpreter reads this flag before it shows each batch line, and puts the earlier value
    // back when the outermost batch ends.
    echo_ = false;
  } else {
    say(text);
  }
  return 0;
}

int BuiltInCommands::changeDirectory(std::string_view afterName) {
  DosDrives& drives = machine_.drives();
  const std::string_view target = trimmed(afterName);
  // "CD D:" only reports the directory of D; it changes neither the drive nor the directory.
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

bool BuiltInCommands::isFolder(const std::string& dosPath) const {
  const auto host = machine_.drives().hostPath(dosPath);
  struct stat st {};
  return host && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool BuiltInCommands::confirm() {
  // Where no key can answer, the question is not asked: the answer is no.
  if (!machine_.console().keyWaitsAnswered()) return false;
  say("All files in directory will be deleted!");
  say("Are you sure (Y/N)?");
  std::optional<char> answer;
  // Reads on until Enter or until no key comes, but the first printable character decides: "yn"
  // counts as yes. Enter alone leaves the answer empty, which compares unequal to 'Y'.
  while (auto key = machine_.waitKey()) {
    if (key->character == '\r') break;
    if (key->character >= ' ' && !answer) answer = upperCaseLetter(static_cast<char>(key->character));
  }
  return answer == 'Y';
}

int BuiltInCommands::del(std::string_view afterName) {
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
  // Only the part after the folder is tested, so a path before "*.*" does not hide the question.
  // Declining is not a failure and gives status 0.
  if (matchesEverything(std::string_view(fileSpec).substr(prefix.size())) && !confirm()) return 0;
  const auto matches = drives.find(fileSpec, 0);
  if (matches.empty()) {
    say("File not found");
    return kFailed;
  }
  int status = 0;
  for (const auto& match : matches) {
    // A refused file is reported and makes the status 1, but the remaining matches are still
    // tried.
    if ((match.attributes & attr::kReadOnly) || !drives.remove(prefix + match.name)) {
      say("Access denied - " + match.name);
      status = kFailed;
    }
  }
  return status;
}

int BuiltInCommands::copy(std::string_view afterName) {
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

  // Where each file goes: a device, a file of its name in a folder, the
  // one file named, or one file that several are joined into.
  const std::string destination = names.size() > 1 ? names[1] : std::string(1, drives.currentDrive()) + ":";
  const DosDevice device = dosDeviceOf(destination);
  const bool intoFolder = device.kind == DosDevice::kNone && isFolder(destination);
  // With three matches, "COPY *.TXT ALL" joins them unless ALL is a folder; with one match it is a
  // plain copy.
  const bool join = device.kind == DosDevice::kNone && !intoFolder && matches.size() > 1;
  std::unique_ptr<ByteTarget> joined;
  if (join) {
    auto file = drives.create(destination);
    if (!file) {
      say("File creation error - " + destination);
      say(copiedLine(0));
      return kFailed;
    }
    joined = fileTarget(std::move(file));
  }

  int copied = 0;
  bool failed = false;
  for (const auto& match : matches) {
    const std::string from = sourcePrefix + match.name;
    const std::string to = intoFolder ? joinPath(destination, match.name) : destination;
    // Host paths are compared so that two spellings of one file are recognised. This must come
    // before the target is created, or the source would be opened for writing before it was read.
    if (device.kind == DosDevice::kNone && drives.hostPath(from) == drives.hostPath(to)) {
      if (join) continue;  // the file joined into is not one of its parts
      say("File cannot be copied onto itself");
      failed = true;
      continue;
    }
    auto file = drives.openRead(from);
    if (!file) {
      say("File not found - " + from);
      failed = true;
      if (join) break;
      continue;
    }
    std::unique_ptr<ByteTarget> own;
    if (device.kind == DosDevice::kPrinter) {
      own = portTarget(machine_.printerPorts, device.port);
    } else if (device.kind == DosDevice::kCon) {
      // The text goes out through say like any message, so a redirection of the command catches it
      // too.
      own = consoleTarget([this](std::string_view line) { say(line); });
    } else if (device.kind == DosDevice::kNul) {
      own = nulTarget();
    } else if (!join) {
      auto created = drives.create(to);
      if (!created) {
        say("File creation error - " + to);
        failed = true;
        continue;
      }
      own = fileTarget(std::move(created));
    }
    ByteTarget& target = join ? *joined : *own;
    const PumpOutcome outcome = pump(*file, target);
    // Each file copied to a port is one print job; a file is complete only
    // once it is closed.
    const bool ended = join || target.end();
    if (outcome == PumpOutcome::kReadFailed) {
      say("Read fault error reading " + from);
    } else if (outcome == PumpOutcome::kWriteFailed || !ended) {
      say(device.kind == DosDevice::kPrinter ? writeFaultText(device.port) : "Insufficient disk space");
    } else {
      ++copied;
      continue;
    }
    failed = true;
    // The target has been ended by now, so the incomplete copy can be removed. A joined file is
    // still open and is dealt with after the loop.
    if (device.kind == DosDevice::kNone && !join) drives.remove(to);
    if (device.kind == DosDevice::kPrinter || join) break;
  }
  if (join) {
    // Ended even after a failure, so that the file is closed before it is removed. Three joined
    // parts count as one file copied.
    const bool closed = joined->end();
    if (!failed && !closed) say("Insufficient disk space");
    // A joined file is whole or not there.
    if (failed || !closed) {
      drives.remove(destination);
      failed = true;
      copied = 0;
    } else {
      copied = 1;
    }
  }
  say(copiedLine(copied));
  // Two good copies out of three show a count of 2 but still return 1.
  return failed || copied == 0 ? kFailed : 0;
}

}  // namespace platform
