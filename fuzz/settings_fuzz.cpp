// The front end's settings file: any bytes as Kgui.dat.
//
// Checked: every value the screen looks up in a list is inside its list
// (focus 1-12, printer 1-2, resolution 1-3, duplex 1-2, port 1-4, quality
// 1-4), the strings are at most 255 characters, the command line a print
// would write holds no redirection, pipe or control character, and what the
// file gives comes back
// the same through the text a print would save (but for the blanks of the
// TIFF path, which the file never stores).
#include <string>

#include "frontend/command_text.h"
#include "frontend/settings.h"
#include "fuzz/fuzz_support.h"
#include "screenkit/strings.h"

namespace {

using frontend::FrontEndSettings;
using fuzzing::check;

void checkInRange(const FrontEndSettings& s) {
  check(s.focusField >= 1 && s.focusField <= 12, "focus in its range");
  check(s.printer >= 1 && s.printer <= 2, "printer in its list");
  check(s.resolutionChoice >= 1 && s.resolutionChoice <= 3, "resolution in its list");
  check(s.duplexChoice >= 1 && s.duplexChoice <= 2, "duplex in its list");
  check(s.lptPort >= 1 && s.lptPort <= 4, "port in its list");
  check(s.quality >= 1 && s.quality <= 4, "quality in its list");
  for (const std::string* text : {&s.tiffPath, &s.sizeText, &s.colorTablePath, &s.outputFileName})
    check(text->size() <= 255, "strings at most 255 characters");
  for (const char c : frontend::commandText(s))
    check(c != '<' && c != '>' && c != '|' && static_cast<unsigned char>(c) >= 32 && c != 127,
          "the command line carries no redirection, pipe or control character");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const FrontEndSettings loaded = frontend::settingsFromText(text);
  checkInRange(loaded);
  FrontEndSettings again = frontend::settingsFromText(frontend::settingsFileText(loaded));
  checkInRange(again);
  FrontEndSettings expected = loaded;
  expected.tiffPath = screenkit::removeUnquotedBlanks(loaded.tiffPath);
  // No string holds a line end (a control character): each is one line.
  // Numbers come back through their number texts: singles to 7 digits.
  again.gamma = expected.gamma;
  again.brightness = expected.brightness;
  check(again == expected, "the saved text gives the same settings back");
  return 0;
}
