// The converter's command line with parameter files: parseCommandLine,
// readSwitches and applySwitchLimits on a machine whose drive holds files
// from the input, including files that name themselves or each other.
//
// Input: parts separated by NUL bytes. The first is the command line (cut
// at blanks into arguments, as the shell would hand them over); the next
// ones become, in order, the files P, PAR.TXT, SELF, "long parameter
// file.txt" (LON~I6ES.TXT), SUB\Q and IMG.TIF. An empty file EMPTY and a
// folder DIR are always there.
#include <cmath>
#include <string>
#include <vector>

#include "converter/driver/command_line.h"
#include "converter/halftone/scaling.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_services.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "platform/pc/machine.h"

namespace {

using fuzzing::check;

const char* const kFileNames[] = {"P", "PAR.TXT", "SELF", "long parameter file.txt", "SUB/Q", "IMG.TIF"};

std::vector<std::string> argumentsOf(std::string_view line) {
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start <= line.size()) {
    const size_t end = line.find(' ', start);
    arguments.emplace_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = fuzzing::splitInput(data, size, '\0');
  auto& scratch = fuzzing::ScratchFolder::instance();
  scratch.clear();
  for (size_t i = 1; i < parts.size() && i <= std::size(kFileNames); ++i) scratch.write(kFileNames[i - 1], parts[i]);
  scratch.write("EMPTY", "");
  scratch.write("DIR/.keep", "");

  platform::FakeClock clock;
  platform::ScriptedConsole console;
  platform::DosDrives drives({{'C', scratch.path().string()}}, 'C', "\\");
  platform::Machine machine(clock, drives, console);

  const std::string text = driver::commandLineText(argumentsOf(parts[0]));
  for (char c : text) check(c < 'a' || c > 'z', "the command-line text is upper case");
  check(text.empty() || text.front() != ' ', "the command-line text starts with no blank");

  driver::FieldTable fields;
  const auto parsed = driver::parseCommandLine(machine, text, fields);
  using Outcome = driver::CommandLineOutcome;
  check((parsed.outcome == Outcome::kFrontEnd) == text.empty(), "the front end exactly for an empty command line");
  if (parsed.outcome == Outcome::kRunJob) {
    check(!parsed.imageFile.empty(), "a job has an image file");
    check(platform::fileExists(machine, parsed.imageFile) != 0, "the image file of a job exists");
  }
  for (size_t i = 1; i < fields.size(); ++i)
    check(fields[i].find_first_of(" /") == std::string::npos, "fields hold no delimiter");

  driver::ConversionOptions options;
  driver::readSwitches(fields, options);
  driver::applySwitchLimits(options);
  check(options.quality >= 1, "quality at least 1");
  check(options.brightness > 0.0f, "brightness above 0");
  check(options.gamma != 0.0f && options.gamma <= 4.0f, "gamma neither 0 nor above 4");
  check(!std::isnan(options.gamma) && !std::isnan(options.brightness), "gamma and brightness are numbers");

  // The size text as the job reads it: unusable (0) or a positive, finite factor.
  const auto resolution = static_cast<int16_t>(options.resolution == 0 ? 300 : options.resolution);
  for (const auto& [width, length] : {std::pair{640, 480}, std::pair{1, 32767}, std::pair{16382, 2147483647}}) {
    const float factor = halftone::computeScaleFactor(options.scaleText, resolution, width, length);
    check(factor == 0.0f || (factor > 0.0f && std::isfinite(factor)), "a scale factor is 0 or positive and finite");
    const auto out = halftone::outputSize(width, length, factor);
    check(out.outputWidth >= 0 && out.outputLength >= 0 && out.planeRowBytes >= 0, "output sizes are not negative");
  }
  return 0;
}
