#pragma once
// The printers' file:// devices, the program's own in place of PAPPL's
// (which writes wherever the URI points, through links, over earlier
// files, appending to any file): anyone who may add a printer must not
// reach the server owner's files through one.
//
// - A character device (a printer port: /dev/usb/lp0, /dev/lp0, or a link
//   to one such as a udev name) is written as it is; a terminal never.
// - A folder must be one of the job folders the server's owner named
//   (-o job-folders=...), or lie below one with no link on the way. Each
//   job becomes a new file there, named after the job ("poster.prn", then
//   "poster-2.prn", ...), readable by the owner alone, made when the job's
//   first data arrive: a job that sends nothing leaves no file.
// - Anything else (a plain file, a folder elsewhere, a link to a folder)
//   is refused, when the printer is added and when a job opens it.
#include <pappl/pappl.h>

#include <string>
#include <vector>

namespace printerapp {

// The job folders (absolute paths), from the server's options.
void setJobFolders(std::vector<std::string> folders);
// The job folders of a "-o job-folders=" value: absolute paths separated
// by colons; "" and the offending part when one is not absolute.
std::vector<std::string> parseJobFolders(const std::string& value, std::string& error);

// Why a file:// device URI may not be used ("" when it may): the folder
// or device must be there now.
std::string fileDeviceRefusal(const std::string& uri);

// The same as a yes or no, the refusal logged on the server's log (set
// with setDeviceLog) for the one who added the printer.
bool fileDeviceAllowed(const std::string& uri);
void setDeviceLog(pappl_system_t* system);

// Registers the file scheme with PAPPL. Must come before anything asks
// PAPPL about devices (it keeps the first scheme of a name).
void registerFileDevices();

}  // namespace printerapp
