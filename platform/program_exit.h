#pragma once
// Ending the program from deep inside a stage. The stand-in PC turns a DOS
// "terminate" into an exception that the program's main catches, so the
// terminal is restored and the hand-over runs; tests catch it too.
#include <stdexcept>

namespace platform {

// Exit statuses of both programs (the numbered refusals use their code).
namespace status {
constexpr int kSuccess = 0;
constexpr int kFailure = 1;          // a fault outside the job (terminal, internal)
constexpr int kStopped = 2;          // job stopped with Escape
constexpr int kOutputFailed = 3;     // output file could not be opened or written
constexpr int kNoPrinter = 4;        // "No Printer Specified   /P option"
constexpr int kMultiChannel = 5;     // "Cannot handle multi channel Tifs"
constexpr int kNotTiff = 6;          // "File ... Is not a TIFF"
constexpr int kPrinterDataLost = 14; // the printer port refused part of the job
constexpr int kNoJobRoom = 15;       // nothing sensible can be printed (size)
}  // namespace status

struct ProgramExit {
  int status;
};

[[noreturn]] inline void exitProgram(int exitStatus) { throw ProgramExit{exitStatus}; }

}  // namespace platform
