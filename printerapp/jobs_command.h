#pragma once
// The "jobs" sub-command, in place of PAPPL's: the same list (job number,
// state, user, name), with the user and job names made safe for a
// terminal, since anyone who may print chooses a job's name.
#include <cups/cups.h>

#include <string>

namespace printerapp {

// The text with every control character (C0, DEL and the C1 characters
// of UTF-8) shown as "?", so that no escape sequence reaches a terminal.
std::string terminalSafe(const std::string& text);

// papplMainloop's sub-command callback for "jobs".
int listJobs(const char* baseName, int numOptions, cups_option_t* options, int numFiles, char** files, void* data);

}  // namespace printerapp
