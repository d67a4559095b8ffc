/*
 * Builds a machine from the host's clock, drives and console, and winds it down in two steps.
 * releaseTerminal gives up the console; handOver then runs the follow-up command on the same
 * machine_, printing through stdio instead of console_. The process ends with a status or by a
 * signal.
 */
#include "platform/host/host_pc.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "platform/dos/dos_drives.h"
#include "platform/dos/handover.h"
#include "platform/host/own_folders.h"
#include "platform/host/terminal.h"
#include "platform/pc/program_exit.h"

namespace platform {

HostPc::HostPc(bool wantMouse)
    : drives_(DosDrives::fromEnvironment()), console_(wantMouse), machine_(clock_, drives_, console_) {
  const std::string hostPath = runningProgramHostPath();
  machine_.programPath = drives_.dosPathOf(hostPath);
  // halfFiles_ is declared before drives_, so it outlives the drives that are given its address.
  drives_.setHalfFileRegistry(&halfFiles_);
  const auto lookUp = [this](const std::string& name) { return machine_.environment(name); };
  // Uses programPath, so that is set first.
  if (const auto own = ownFolders(lookUp, keepsFilesBeside(machine_.programPath, hostPath))) {
    drives_.addHiddenDrive(kStateDrive, own->state);
    drives_.addHiddenDrive(kConfigDrive, own->config);
    machine_.stateFolder = std::string(1, kStateDrive) + ":\\";
    machine_.configFolder = std::string(1, kConfigDrive) + ":\\";
  }
  machine_.printerPorts = &printerPorts_;
  machine_.programs = &programs_;
}

bool HostPc::hasTerminal() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && terminalTakesSequences(); }

void HostPc::releaseTerminal() {
  console_.refresh(true);
  console_.setView(nullptr);
  console_.finish();
}

int HostPc::handOver(int status) {
  CommandInterpreter interpreter(machine_);
  interpreter.setOutput([](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  });
  const auto handed = runHandOver(machine_, interpreter);
  // A signal that would have ended this program was passed on to the one it
  // ran; now that one has ended, this one ends by it too.
  if (const int signal = interpreter.endingSignal(); signal != 0) {
    // Death by a signal skips the stdio flush of a normal exit.
    std::fflush(nullptr);
    // A handler left in place would catch the raise, and a blocked signal would only stay pending.
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
    return status::ofSignal(signal);
  }
  // With status 3, a command ending in 2 gives 2; one ending in 0, or none, gives 3.
  if (handed && *handed != 0) return *handed;
  return status;
}

}  // namespace platform
