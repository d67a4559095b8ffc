/*
 * Turns the program's arguments into a table of fields and the table into conversion options.
 * splitFields cuts the text up, parseCommandLine looks for the image and lays the first lines of
 * parameter files over the same table, and readSwitches takes whatever the table holds after that.
 * The table is the state they share, and a split leaves the entries it does not reach, so old
 * fields stay in force unless the caller clears it. applySwitchLimits belongs after readSwitches,
 * because it also turns the zeros of unset switches into working values.
 */
#include "converter/driver/command_line.h"

#include <optional>

#include "converter/rules/switch_limits.h"
#include "helpers/number_text.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_services.h"

namespace driver {
namespace {

// Longest parameter-file line taken: the longest string the design holds.
constexpr size_t kMaxParameterLine = 32767;

// The first line of a parameter file; nullopt when the host fails a read
// of it (failure says why). A file that cannot be opened reads as empty.
std::optional<std::string> readFirstLine(platform::Machine& machine, const std::string& name, std::string& failure) {
  std::string line;
  auto file = machine.drives().openRead(name);
  if (!file) return line;
  char buffer[4096];
  for (;;) {
    // A line may span several blocks, so the text gathered so far carries over from one read to
    // the next.
    const int32_t got = file->read(buffer, sizeof buffer);
    if (got < 0) {
      failure = file->failure();
      return std::nullopt;
    }
    if (got == 0) break;
    for (int32_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\r' || c == '\n') {
        file->close();
        return line;
      }
      // Characters past the limit are dropped while the rest of the block is still scanned for a
      // line end.
      if (line.size() < kMaxParameterLine) line += c;
    }
    // A full line can gain nothing more, so a large file without line ends is not read to its end.
    if (line.size() >= kMaxParameterLine) break;
  }
  file->close();
  return line;
}

}  // namespace

int splitFields(std::string_view text, std::string_view delimiters, FieldTable& table) {
  // k goes on counting past the table: a text of 41 fields returns 41 with 30 of them stored.
  int k = 1;
  size_t start = 0;
  auto store = [&](std::string_view field) {
    if (k <= kFieldCount) table[static_cast<size_t>(k)] = std::string(field);
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (delimiters.find(text[i]) != std::string_view::npos) {
      // In "FILE.TIF /P1" the blank closes entry 1, the slash right behind it closes an empty
      // entry 2, and P1 lands in entry 3.
      store(text.substr(start, i - start));
      ++k;
      start = i + 1;
    }
  }
  // What follows the last delimiter is a field even when empty, so an empty text still clears
  // entry 1 and returns 1.
  store(text.substr(start));
  return k;
}

std::string commandLineText(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) text += ' ';
    text += arguments[i];
  }
  // A text of blanks alone has no first other character and is erased whole.
  text.erase(0, text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
  return platform::upperCase(text);
}

ParsedCommandLine parseCommandLine(platform::Machine& machine, std::string_view text, FieldTable& fields) {
  ParsedCommandLine result;
  splitFields(text, " /", fields);

  bool helpAsked = false;
  // The search ends with the field that names an existing file, so a "?" behind the image is not
  // seen as a call for help.
  for (int i = 1; i <= kFieldCount && result.imageFile.empty(); ++i) {
    const std::string& field = fields[static_cast<size_t>(i)];
    if (field.empty()) continue;  // nothing to search for
    if (field.find(".TIF") == std::string::npos && platform::fileExists(machine, field + ".TIF"))
      result.imageFile = field + ".TIF";
    // A file that exists exactly as typed takes precedence over the name with ".TIF" found just
    // before.
    if (platform::fileExists(machine, field)) result.imageFile = field;
    if (field == "?" || field == "H") helpAsked = true;
  }

  // The loop walks the table while parameter files rewrite it. An "@" field that lands behind
  // entry i is met later, which lets files chain; one that lands at or before i is not visited
  // again, so a file naming itself cannot loop for ever.
  for (int i = 1; i <= kFieldCount; ++i) {
    const std::string field = fields[static_cast<size_t>(i)];
    if (field.empty() || field[0] != '@') continue;
    const std::string name = field.substr(1);
    if (!platform::fileExists(machine, name)) {
      result.outcome = CommandLineOutcome::kParameterFileNotFound;
      return result;
    }
    result.parameterFiles.push_back(name);
    const auto line = readFirstLine(machine, name, result.failure);
    if (!line) {
      result.outcome = CommandLineOutcome::kParameterFileUnreadable;
      result.unreadable = name;
      return result;
    }
    splitFields(*line, " /", fields);
  }

  // The order decides: an empty text wins over help, and help wins over a missing image.
  if (text.empty()) {
    result.outcome = CommandLineOutcome::kFrontEnd;
  } else if (helpAsked) {
    result.outcome = CommandLineOutcome::kHelp;
  } else if (result.imageFile.empty()) {
    result.outcome = CommandLineOutcome::kImageNotFound;
  }
  return result;
}

void readSwitches(const FieldTable& fields, ConversionOptions& options) {
  // The split has removed the slashes, so any field from entry 2 on counts as a switch by its
  // first letter, typed with a slash or not. A later field overrides an earlier one for the same
  // setting.
  for (int i = 2; i <= kFieldCount; ++i) {
    const std::string& field = fields[static_cast<size_t>(i)];
    if (field.empty()) continue;
    const std::string value = field.substr(1);
    auto number = [&] { return helpers::numericValue(value); };
    auto rounded = [&] { return helpers::roundToInt16(number()); };
    switch (field[0]) {
      case 'R':
      case 'r': options.resolution = rounded(); break;
      case 'T':
      case 't': options.colorTableFile = value; break;
      case 'G':
      case 'g': options.gamma = static_cast<float>(number()); break;
      case 'B':
      case 'b': options.brightness = static_cast<float>(number()); break;
      case 'F':
      case 'f': options.outputFile = value; break;
      case 'P':
      case 'p': options.printerModel = static_cast<helpers::PrinterModel>(rounded()); break;
      case 'L':
      case 'l': options.lptPort = rounded(); break;
      case 'C':
      case 'c': options.copies = rounded(); break;
      case 'D':
      // The letter alone sets it; a value behind it is not looked at.
      case 'd': options.duplex = 1; break;
      case 'Q':
      case 'q': options.quality = rounded(); break;
      case 'I':
      case 'i': options.tagReport = 1; break;
      case 'S':
      // The whole field is kept here, with its leading letter: "S36x48".
      case 's': options.scaleText = field; break;
      default: break;
    }
  }
}

void applySwitchLimits(ConversionOptions& options) {
  options.quality = rules::limitedQuality(options.quality);
  options.brightness = rules::limitedBrightness(options.brightness);
  options.gamma = rules::limitedGamma(options.gamma);
}

void startFrontEnd(platform::Machine& machine) { platform::stuffKeyboard(machine, "Kgui\r"); }

}  // namespace driver
