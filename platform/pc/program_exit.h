#pragma once
// Ending the program from deep inside a stage. The stand-in PC turns a DOS
// "terminate" into an exception that the program's main catches, so the
// terminal is restored and the hand-over runs; tests catch it too.
#include <stdexcept>

namespace platform {

// Exit statuses of both programs. The numbered errors of the converter
// (7, 9 to 13) end with their code; a signal n with 128 + n.
namespace status {
enum ExitStatus : int {
  kSuccess = 0,
  kFailure = 1,           // a fault outside the job (no terminal, internal)
  kStopped = 2,           // job stopped with Escape
  kOutputFailed = 3,      // output file or port could not be opened or written
  kNoPrinter = 4,         // "No Printer Specified   /P option"
  kMultiChannel = 5,      // "Cannot handle multi channel Tifs"
  kNotTiff = 6,           // "File ... Is not a TIFF"
  kPrinterDataLost = 14,  // the printer did not take all of the job
  kNoJobRoom = 15,        // nothing sensible can be printed (size)
  kInputFailed = 16,      // an input (the image, a parameter file) could not be read
};
constexpr int kSignalBase = 128;
// The status of a program that a signal ended.
constexpr ExitStatus ofSignal(int signal) { return static_cast<ExitStatus>(kSignalBase + signal); }
}  // namespace status
using status::ExitStatus;

struct ProgramExit {
  int status;
};

[[noreturn]] inline void exitProgram(ExitStatus exitStatus) { throw ProgramExit{exitStatus}; }

}  // namespace platform
