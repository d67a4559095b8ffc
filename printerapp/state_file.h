#pragma once
// The server's state file (printers, their settings, the jobs), in PAPPL's
// format: written to a new file that then replaces the old one, so that a
// crash or a kill in the middle leaves the old state whole; read back with
// the jobs that were printing when the server stopped put back in the
// queue (PAPPL would keep them "processing" for ever, with no thread to
// end them or to cancel them).
#include <pappl/pappl.h>

#include <string>

namespace printerapp {

// The state text with every job that was processing made pending again;
// `requeued` counts them.
std::string requeueInterruptedJobs(const std::string& text, int& requeued);

// Loads the state file, if there is one (the interrupted jobs requeued).
bool loadStateFile(pappl_system_t* system, const std::string& path);
// Saves the state: a new file beside it, renamed over it once written.
bool saveStateFile(pappl_system_t* system, const std::string& path);

}  // namespace printerapp
