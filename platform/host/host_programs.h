#pragma once
// Programs that DOS runs, started on the host: without a shell, with the
// signals a shell would reset, in the folder and with the environment and
// output that the interpreter gives. While one runs, Ctrl+C and Ctrl+\ at
// the terminal are its own, and the ending signals this process gets go on
// to it; a program that a signal ended may leave the terminal in its
// modes, so they are put back.
#include "platform/pc/program_starter.h"

namespace platform {

class HostPrograms final : public ProgramStarter {
 public:
  ProgramOutcome run(const ProgramLaunch& launch) override;
};

}  // namespace platform
