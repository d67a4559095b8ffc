#pragma once
// What DOS reads next at its prompt when a program ends: the keystrokes
// that the program left in the BIOS keyboard buffer. The stand-in runs that
// command line with the built-in interpreter, in the same terminal, so
// "Kgui" and Enter stuffed by Korvo starts the front end, and "do_kor" and
// Enter stuffed by Kgui runs its batch.
#include <optional>

#include "platform/dos/command_interpreter.h"
#include "platform/pc/machine.h"

namespace platform {

// Takes the keystrokes up to the first Enter (character 13) out of the
// keyboard buffer, edited as DOS's line input edits them (Backspace removes
// a character, Escape starts the line afresh, extended keys do nothing), and
// runs them as a command line, programs looked for beside the running one
// first; a line that names the machine's hand-over batch runs that batch's
// text (runWrittenBatch), whatever else the folders hold. Returns its status. When the buffer holds no
// Enter, nothing happens (the keys stay) and the result is nullopt. Keys
// after the Enter stay in the buffer.
std::optional<int> runHandOver(Machine& machine, CommandInterpreter& interpreter);

}  // namespace platform
