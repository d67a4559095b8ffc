// Kgui, the front end: the selections of the next Korvo job in a text-mode
// dialog; a print hands the job to Korvo through "do_kor.bat".
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/front_end.h"
#include "frontend/main_screen.h"
#include "frontend/settings.h"
#include "helpers/host_options.h"
#include "platform/display/text_video.h"
#include "platform/display/text_video_view.h"
#include "platform/host/host_pc.h"
#include "platform/host/terminal.h"
#include "platform/pc/program_exit.h"
#include "screenkit/toolkit.h"

int main(int argc, char** argv) {
  // Kgui takes no arguments but the usual options; others are ignored.
  switch (helpers::hostOption(std::vector<std::string>(argv + 1, argv + argc))) {
    case helpers::HostOption::kHelp:
      for (const auto& line : frontend::hostHelpLines()) std::printf("%s\n", line.c_str());
      return platform::status::kSuccess;
    case helpers::HostOption::kVersion:
      std::printf("%s\n", helpers::versionLine("Kgui").c_str());
      return platform::status::kSuccess;
    case helpers::HostOption::kNone: break;
  }
  // A dialog nobody can see or answer: said in one line, before the
  // terminal (or whichever half of it there is) is touched.
  if (!platform::HostPc::hasTerminal()) {
    if (!platform::terminalTakesSequences())
      std::fprintf(stderr, "Kgui: needs a terminal that takes cursor and colour sequences; TERM=dumb does not\n");
    else std::fprintf(stderr, "Kgui: needs a terminal: standard input and standard output must both be one\n");
    return platform::status::kFailure;
  }
  platform::HostPc pc(/*wantMouse=*/true);
  platform::Machine& machine = pc.machine();
  platform::TextVideo video(machine.biosData(), platform::selectAdapterModel(machine.environment("KORVO_VIDEO")));
  platform::TextVideoView view(video, &machine.mouse());
  pc.console().setView(&view);

  screenkit::Toolkit kit(machine, video);
  frontend::FrontEnd frontEnd(kit);
  int status = platform::status::kSuccess;
  try {
    frontend::runKgui(frontEnd);
  } catch (const platform::ProgramExit& exit) {
    status = exit.status;
  }
  pc.releaseTerminal();
  if (frontEnd.settingsUnread) {
    frontEnd.farewell.push_back("Kgui: " + machine.drives().shownName(frontend::settingsFileName(machine)) +
                                " could not be read (" + *frontEnd.settingsUnread +
                                "): the defaults were shown and it was not written");
    if (status == platform::status::kSuccess) status = platform::status::kFailure;
  }
  // The lines are host text (UTF-8), as the names in them are.
  for (const auto& line : frontEnd.farewell) std::fprintf(stderr, "%s\n", line.c_str());
  return pc.handOver(status);
}
