#pragma once
// How the stand-in PC starts a program that DOS runs (a program found by
// the command interpreter): the host spawns it and waits for it.
#include <string>
#include <vector>

namespace platform {

struct ProgramLaunch {
  std::string hostPath;
  std::vector<std::string> arguments;    // after the program's own name
  std::string workingFolder;             // host folder; "" keeps this process's
  std::vector<std::string> environment;  // "NAME=value"
  std::string outputPath;                // standard output into this host file; "" keeps ours
  bool appendOutput = false;
};

struct ProgramOutcome {
  bool started = false;
  int status = 0;        // its exit status, 128 + n when signal n ended it
  int endingSignal = 0;  // an ending signal this process got while it ran (passed on to it)
};

class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  virtual ProgramOutcome run(const ProgramLaunch& launch) = 0;
};

}  // namespace platform
