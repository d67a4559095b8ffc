/*
 * Turns the front end's selections into the 13-line text of Kgui.dat and back, and moves that text
 * to and from the disk. Saving goes from settingsFileText to writeWholeFile; loading reads the
 * file in pieces and passes the text to settingsFromText, which replaces defaults line by line.
 * Both directions rely on the same line order, so a change to one needs the same change in the
 * other. No state is kept here between calls: the machine decides the folder each time.
 */
#include "frontend/settings.h"

#include <cfloat>
#include <cmath>
#include <vector>

#include "frontend/command_text.h"
#include "frontend/whole_file.h"
#include "helpers/number_text.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_services.h"
#include "screenkit/strings.h"

namespace frontend {
namespace {

// Must equal the number of entries in settingsFileText and the highest line settingsFromText asks
// for; later lines are ignored.
constexpr int kLines = 13;
constexpr size_t kMaxLine = 255;
// A settings file is a few hundred bytes; more than this is not read.
constexpr int32_t kMaxRead = 64 * 1024;

// A last line without LF still counts, and a closing LF adds no empty line: "A\r\nB" and
// "A\r\nB\r\n" both give "A" and "B". Empty text gives no lines.
std::vector<std::string> firstLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size() && lines.size() < kLines) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Only one CR goes. Another stays in the string, where fitsCommandLine can turn it down.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line.substr(0, kMaxLine));
    start = next;
  }
  return lines;
}

// A whole number of 16 bits, or the default when the line holds one outside.
int16_t wholeNumber(const std::string& line, int16_t fallback) {
  // Text without a number is 0 here, not the fallback: "abc" gives 0, while "40000" gives the
  // fallback.
  return wholeNumberOf(helpers::numericValue(line)).value_or(fallback);
}

// Choices count from 1, and 1 is the default of each list. With 3 items, "2.5" gives 2, while "4",
// "0" and "abc" give 1.
int16_t listValue(const std::string& line, int16_t items) {
  const int16_t value = wholeNumber(line, 1);
  return value >= 1 && value <= items ? value : int16_t{1};
}

float singleNumber(const std::string& line) { return singleOf(helpers::numericValue(line)).value_or(1.0f); }

}  // namespace

std::optional<int16_t> wholeNumberOf(double value) {
  const double rounded = std::nearbyint(value);  // the default mode: to nearest, ties to even
  // The range is tested after rounding: 32767.4 becomes 32767 and fits, 32767.5 becomes 32768 and
  // does not. Written as a negation, the test also turns away NaN, and the cast below is undefined
  // for such values.
  if (!(rounded >= -32768.0 && rounded <= 32767.0)) return std::nullopt;
  return static_cast<int16_t>(rounded);
}

std::optional<float> singleOf(double value) {
  // NaN fails this comparison as well as infinity, so the cast only sees values a float can hold.
  if (!(std::fabs(value) <= FLT_MAX)) return std::nullopt;
  return static_cast<float>(value);
}

// The folder text is joined on as it is, so it must be empty or end in a backslash, as in
// "C:\BIN\".
std::string settingsFileName(platform::Machine& machine) { return platform::configFolder(machine) + "Kgui.dat"; }

std::string settingsFileText(const FrontEndSettings& s) {
  // The position in this list is the line number in the file. Only the TIFF path loses blanks, so
  // settings read back can differ from those saved in that one string.
  const std::vector<std::string> lines = {
      screenkit::removeUnquotedBlanks(s.tiffPath),
      s.sizeText,
      s.colorTablePath,
      s.outputFileName,
      helpers::numberText(s.focusField),
      helpers::numberText(int16_t{s.printer}),
      helpers::numberText(s.resolutionChoice),
      helpers::numberText(s.duplexChoice),
      helpers::numberText(s.copies),
      helpers::numberText(s.gamma),
      helpers::numberText(s.brightness),
      helpers::numberText(s.lptPort),
      helpers::numberText(s.quality),
  };
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

FrontEndSettings settingsFromText(std::string_view text) {
  const std::vector<std::string> lines = firstLines(text);
  FrontEndSettings s;
  const auto has = [&](size_t line) { return lines.size() >= line; };
  // Counts from 1 and does not check the index, so has(n) must be asked first.
  const auto line = [&](size_t n) -> const std::string& { return lines[n - 1]; };
  // The strings go into the command line: one that does not fit it takes
  // the default.
  if (has(1) && fitsCommandLine(line(1))) s.tiffPath = line(1);
  // An empty line that is present counts as a value: it gives an empty size, not "Default Size".
  if (has(2) && fitsCommandLine(line(2))) s.sizeText = line(2);
  if (has(3) && fitsCommandLine(line(3))) s.colorTablePath = line(3);
  if (has(4) && fitsCommandLine(line(4))) s.outputFileName = line(4);
  if (has(5)) s.focusField = listValue(line(5), 12);
  if (has(6)) s.printer = static_cast<helpers::PrinterModel>(listValue(line(6), 2));
  // listValue has already held the number to 1 or 2, so the cast gets no other value.
  if (has(7)) s.resolutionChoice = listValue(line(7), 3);
  if (has(8)) s.duplexChoice = listValue(line(8), 2);
  // No list applies, so 0 and negative counts such as -3 are kept.
  if (has(9)) s.copies = wholeNumber(line(9), 1);
  if (has(10)) s.gamma = singleNumber(line(10));
  if (has(11)) s.brightness = singleNumber(line(11));
  if (has(12)) s.lptPort = listValue(line(12), 4);
  if (has(13)) s.quality = listValue(line(13), 4);
  return s;
}

FrontEndSettings loadSettings(platform::Machine& machine, std::string* readFailure) {
  // Opened directly rather than searched for first: a search finds nothing
  // beyond 64 characters, and a program in a deep folder would then save
  // its settings without ever reading them back.
  auto file = machine.drives().openRead(settingsFileName(machine));
  if (!file) return {};
  std::string text;
  char buffer[4096];
  // The size is tested before each read, so the text can pass the limit by less than one buffer. A
  // read of 0 is the end of the file, a negative one a failure.
  for (int32_t n; text.size() < static_cast<size_t>(kMaxRead) && (n = file->read(buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      // A caller that passed a string gets some text on every failed read, even when the host gave
      // no reason. What was read so far is dropped, so half a file does not pass for settings.
      if (readFailure) *readFailure = file->failure().empty() ? "the read failed" : file->failure();
      return {};
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  file->close();
  return settingsFromText(text);
}

bool saveSettings(platform::Machine& machine, const FrontEndSettings& settings) {
  // writeWholeFile puts the temporary name into the settings file's own folder, so it is given
  // here without one.
  return writeWholeFile(machine, settingsFileName(machine), "KGUI.$$$", settingsFileText(settings));
}

}  // namespace frontend
