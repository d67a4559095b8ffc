#pragma once
// The printer application's system: PAPPL's server with both drivers, the
// native TIFF format, the colour-table page and the stall watch, its state
// in the user's XDG state folder, listening on the loopback address
// unless told otherwise.
#include <pappl/pappl.h>

#include <string>

namespace printerapp {

// The state folder: systemd's $STATE_DIRECTORY when it runs as a service,
// else $XDG_STATE_HOME/korvo-printer, else $HOME/.local/state/korvo-printer
// ("" when none of them is set).
std::string stateFolder(const char* serviceState, const char* xdgStateHome, const char* home);

// Whether papplMainloop's command line runs the server (the sub-command
// "server"), by PAPPL's rules: options taking a value skip it, the first
// other word is the sub-command.
bool runsServer(int argc, char* argv[]);

// papplMainloop's system callback. Server options (-o NAME=VALUE):
// listen-hostname (default "localhost"; "*" for every address),
// server-port, server-hostname, log-file (default the state folder's
// korvo-printer.log, "-" for standard error), log-level, stall-time
// (seconds without data before a printer counts as offline, default 10),
// job-folders (the folders file:// devices may write into, separated by
// colons), admin-group, auth-service. Only the server sub-command loads
// the state and listens; other sub-commands that ask for a system
// (drivers) get one that does neither.
pappl_system_t* createSystem(int numOptions, cups_option_t* options, void* context);

// The program: PAPPL's main loop with its standard sub-commands (server,
// add, submit, jobs, status, shutdown, ...) over both drivers.
int printerApplicationMain(int argc, char* argv[], const char* version);

}  // namespace printerapp
