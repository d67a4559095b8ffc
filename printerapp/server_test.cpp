// Where the printer application keeps its state, and which command lines
// run its server.
#include "printerapp/server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace printerapp {
namespace {

// The variables come in as arguments, so the environment need not be changed; a null pointer
// stands for an unset one.
TEST(Server, KeepsItsStateInTheXdgStateFolder) {
  EXPECT_EQ(stateFolder(nullptr, "/home/ann/.state", "/home/ann"), "/home/ann/.state/korvo-printer");
  EXPECT_EQ(stateFolder(nullptr, nullptr, "/home/ann"), "/home/ann/.local/state/korvo-printer");
  EXPECT_EQ(stateFolder(nullptr, "", "/home/ann"), "/home/ann/.local/state/korvo-printer");
  // A relative XDG_STATE_HOME is to be ignored.
  EXPECT_EQ(stateFolder(nullptr, "state", "/home/ann"), "/home/ann/.local/state/korvo-printer");
  EXPECT_EQ(stateFolder(nullptr, nullptr, nullptr), "");
  // A relative HOME is refused like a relative XDG_STATE_HOME, and createSystem gives up on the
  // empty result.
  EXPECT_EQ(stateFolder(nullptr, nullptr, "relative"), "");
}

TEST(Server, KeepsItsStateInTheServiceStateFolderUnderSystemd) {
  // The service's folder is taken as it stands, without "/korvo-printer" added, and wins over the
  // other two.
  EXPECT_EQ(stateFolder("/var/lib/korvo-printer", "/root/.state", "/root"), "/var/lib/korvo-printer");
  EXPECT_EQ(stateFolder("/var/lib/korvo-printer:/var/lib/other", nullptr, "/root"), "/var/lib/korvo-printer");
  EXPECT_EQ(stateFolder("relative", nullptr, "/root"), "/root/.local/state/korvo-printer");
}

TEST(Server, RunsOnlyForTheServerSubcommand) {
  struct Case {
    std::vector<std::string> arguments;
    bool server;
  };
  // Two cases turn on how far an option skips: "-t" has two characters, so the index moves on by
  // 1, over "server"; "-dserver" has eight, so it moves on by 7, past "add" and the end.
  const Case cases[] = {
      {{"server"}, true},
      {{"server", "-o", "server-port=8631"}, true},
      {{"-o", "log-level=debug", "server"}, true},
      {{"submit", "-d", "plotter", "server"}, false},  // a file called "server"
      {{"-t", "server", "submit", "file"}, false},     // a title, then the sub-command
      {{"-d", "server"}, false},
      {{"drivers"}, false},
      {{"status"}, false},
      {{}, false},
      {{"--", "server"}, false},
      {{"-dserver", "add"}, false},
  };
  for (const auto& c : cases) {
    // runsServer starts reading at index 1, so the program's name has to fill index 0.
    std::vector<std::string> words{"korvo-printer"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    // The pointers lead into the strings of words, which must stay unchanged until the call; the
    // closing null is not counted in argc.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::string line;
    for (const auto& word : c.arguments) line += word + " ";
    EXPECT_EQ(runsServer(static_cast<int>(words.size()), argv.data()), c.server) << line;
  }
}

}  // namespace
}  // namespace printerapp
