/*
 * Sorts one command line into a built-in, a drive change, a program or a syntax error, without
 * running anything. Redirection is cut out first, so no later step sees a ">" or its target. Then
 * leading blanks and @ go, and built-in words are tried before drive changes and programs, so a
 * program named like a built-in is reached only in another spelling, such as with its folder.
 */
#include "platform/dos/dos_command.h"

#include <cctype>

#include "platform/dos/dos_path.h"

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isBlankText(std::string_view text) {
  for (const char c : text)
    if (!isBlank(c)) return false;
  return true;
}

// Takes ">target" and ">>target" out of the line; the last one counts.
// False when a ">" has no target.
bool takeRedirection(std::string& line, DosCommand& command) {
  // The search goes on at the same place, since erase moved the rest of the line there. "x >a >>b"
  // ends with output b, append true and "x  " left.
  for (size_t at = line.find('>'); at != std::string::npos; at = line.find('>', at)) {
    size_t start = at + 1;
    const bool twice = start < line.size() && line[start] == '>';
    if (twice) ++start;
    while (start < line.size() && isBlank(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !isBlank(line[end]) && line[end] != '>' && line[end] != '<' && line[end] != '|') ++end;
    if (end == start) return false;
    command.output = line.substr(start, end - start);
    command.append = twice;
    line.erase(at, end - at);
  }
  return true;
}

DosCommand::BuiltIn builtInNamed(const std::string& word) {
  using B = DosCommand::BuiltIn;
  if (word == "ECHO") return B::kEcho;
  if (word == "REM") return B::kRem;
  if (word == "CD" || word == "CHDIR") return B::kChangeDirectory;
  if (word == "DEL" || word == "ERASE") return B::kDelete;
  if (word == "COPY") return B::kCopy;
  return B::kNone;
}

}  // namespace

DosCommand parseDosCommand(std::string_view rawLine) {
  DosCommand command;
  std::string line(rawLine);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (!takeRedirection(line, command)) {
    command.kind = DosCommand::Kind::kSyntaxError;
    return command;
  }
  std::string_view rest = line;
  while (!rest.empty() && (isBlank(rest.front()) || rest.front() == '@')) rest.remove_prefix(1);
  // Nothing but blanks and @ leaves the command as it was built, with its default kind.
  if (isBlankText(rest)) return command;

  size_t letters = 0;
  while (letters < rest.size() && std::isalpha(static_cast<unsigned char>(rest[letters]))) ++letters;
  const std::string_view afterWord = rest.substr(letters);
  // "cd.." is CD with the arguments "..", while "copy2" has no delimiter after its letters and
  // goes on as a program.
  const bool delimited =
      afterWord.empty() || std::string_view(" \t/.\\,;=+").find(afterWord.front()) != std::string_view::npos;
  if (const auto builtIn = builtInNamed(upperCase(rest.substr(0, letters)));
      delimited && builtIn != DosCommand::BuiltIn::kNone) {
    command.kind = DosCommand::Kind::kBuiltIn;
    command.builtIn = builtIn;
    // The delimiter stays in the arguments, so ECHO can tell "echo.x" from "echo x".
    command.arguments = std::string(afterWord);
    return command;
  }

  size_t nameEnd = 0;
  while (nameEnd < rest.size() && !isBlank(rest[nameEnd]) && rest[nameEnd] != '/') ++nameEnd;
  const std::string_view name = rest.substr(0, nameEnd);
  std::string_view tail = rest.substr(nameEnd);
  while (!tail.empty() && isBlank(tail.front())) tail.remove_prefix(1);
  // Only blanks may follow: "D: x" is taken as a program name with a tail.
  if (name.size() == 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])) && isBlankText(tail)) {
    command.kind = DosCommand::Kind::kDriveChange;
    command.drive = name[0];
    return command;
  }
  command.kind = DosCommand::Kind::kProgram;
  command.program = std::string(name);
  command.tail = std::string(tail);
  return command;
}

}  // namespace platform
