#pragma once
// The front end's selections and their settings file "Kgui.dat": 13 text
// lines beside the program, one value a line, each ended by CR LF.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "helpers/printer_model.h"
#include "platform/pc/machine.h"

namespace frontend {

struct FrontEndSettings {
  // Drive, colon, directory path, backslash and the listed 12-character
  // name (blanks included); "" when none is chosen.
  std::string tiffPath;
  // "Default Size", or the 13 cells accepted by the Size field.
  std::string sizeText = "Default Size";
  // "None", a path formed like tiffPath, or "" after a rejected table.
  std::string colorTablePath = "None";
  // "" for output to the printer port.
  std::string outputFileName;
  int16_t focusField = 1;  // 1-12
  helpers::PrinterModel printer = helpers::kHpDesignJet650C;
  int16_t resolutionChoice = 1;  // 1 = 300, 2 = 150, 3 = 75 dots per inch
  int16_t duplexChoice = 1;      // 1 off, 2 on
  int16_t copies = 1;
  float gamma = 1.0f;
  float brightness = 1.0f;
  int16_t lptPort = 1;  // LPT1 to LPT4
  int16_t quality = 1;  // 1-4

  friend bool operator==(const FrontEndSettings&, const FrontEndSettings&) = default;
};

// A number as a 16-bit field holds it: rounded, halves to the even
// neighbour; nothing when it does not fit.
std::optional<int16_t> wholeNumberOf(double value);
// A number as a single holds it; nothing when it is beyond the single range.
std::optional<float> singleOf(double value);

// The file's DOS name: the program's folder (the configuration folder of an
// installed program) and "Kgui.dat", or "Kgui.dat" alone (the current
// directory) when the program's path is unknown.
std::string settingsFileName(platform::Machine& machine);

// The file's text: line 1 the TIFF path without its unquoted blanks, lines 2
// to 4 the strings as held, lines 5 to 13 the number texts; CR LF after each.
std::string settingsFileText(const FrontEndSettings& settings);

// The settings a file's text gives. Lines end at LF, a CR before it is
// dropped; strings are cut at 255 characters. Numbers are read with
// numericValue (no number is 0). What the screen needs in range is held
// there: a line that is missing, a focus index outside 1 to 12, a printer,
// duplex, resolution, port or quality value outside its list, a copies
// count outside 16 bits and a gamma or brightness outside the single range
// take their defaults, and so does a string that does not fit the command
// line (fitsCommandLine).
FrontEndSettings settingsFromText(std::string_view text);

// The settings from the file, or the defaults when there is none. A file
// the host fails to read gives the defaults too, and *readFailure says
// what the host said.
FrontEndSettings loadSettings(platform::Machine& machine, std::string* readFailure = nullptr);

// Writes the file whole: first under a temporary name in the same folder,
// then put in place of the old one. False when it could not be written; an
// old file then stays as it was.
bool saveSettings(platform::Machine& machine, const FrontEndSettings& settings);

}  // namespace frontend
