#pragma once
// Files that must not outlive an interrupted program: a printer file that a
// signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT, a crash) cut off in the middle
// would look like a finished job. The file is removed from the signal
// handler, then the signal goes on to the handler that was there before
// (the terminal's, which puts the terminal back) or to its default.
#include <string>

namespace platform {

// Removes the host file if a fatal signal ends the program before release().
// One file at a time; a later call replaces the earlier one.
void removeFileOnFatalSignal(const std::string& hostPath);
// The file is complete (or closed in order): keep it whatever comes.
void releaseFileOnFatalSignal();

}  // namespace platform
