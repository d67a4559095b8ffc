#include "frontend/command_text.h"

#include "helpers/number_text.h"
#include "screenkit/strings.h"

namespace frontend {
namespace {

// A number's text without its leading blank: "2", "1.5", ".8", "-3".
template <typename T>
std::string digits(T value) {
  std::string text = helpers::numberText(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

bool fitsCommandLine(std::string_view value) {
  for (const char c : value) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '<' || c == '>' || c == '|' || c == '/' || code < 32 || code == 127) return false;
  }
  return true;
}

std::string commandText(const FrontEndSettings& s) {
  using screenkit::removeUnquotedBlanks;
  std::string command = "Korvo " + removeUnquotedBlanks(s.tiffPath) + " ";
  command += "/P" + digits(int16_t{s.printer});
  // The port is named whenever the job reaches it: without an output file,
  // and with copies, which Korvo prints to the port whatever the file.
  if (s.lptPort != 1 && (s.outputFileName.empty() || s.copies > 1)) command += "/L" + digits(s.lptPort);
  if (s.sizeText != "Default Size") command += "/S" + removeUnquotedBlanks(s.sizeText);
  if (s.brightness != 1.0f) command += "/B" + digits(s.brightness);
  if (s.gamma != 1.0f) command += "/G" + digits(s.gamma);
  if (s.duplexChoice == 2) command += "/D ";
  // The name test passes blanks inside a name, but Korvo cuts its command
  // line at blanks: they are left out here, so the data go where the name
  // says and not to the port.
  if (!s.outputFileName.empty()) command += "/F" + removeUnquotedBlanks(s.outputFileName);
  if (s.copies != 1) command += "/C" + digits(s.copies);
  if (s.quality != 1) command += "/Q" + digits(s.quality);
  if (s.resolutionChoice == 2) command += "/R150";
  if (s.resolutionChoice == 3) command += "/R75";
  if (s.colorTablePath != "None" && !s.colorTablePath.empty()) command += "/T" + s.colorTablePath;
  return command;
}

std::string batchFileText(const std::string& command) {
  return "@echo off\r\n" + command + "\r\ndel do_kor.bat >nul\r\n";
}

}  // namespace frontend
