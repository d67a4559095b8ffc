#pragma once
// The print action: the settings become a Korvo command line in
// "do_kor.bat", the keystrokes "do_kor" and Enter wait in the keyboard
// buffer, and Kgui ends, so that DOS runs the batch next.
#include "frontend/front_end.h"

namespace frontend {

// Without a TIFF file, and when the batch file cannot be written, shows a
// message and returns. Otherwise: back to the start drive, the command
// built, the settings saved, the batch written whole and named to the
// machine as the hand-over's batch, the keystrokes stuffed, and the program
// ends (it does not return). A settings file that
// cannot be written does not stop the print; a farewell line tells of it.
void printSelections(FrontEnd& frontEnd);

}  // namespace frontend
