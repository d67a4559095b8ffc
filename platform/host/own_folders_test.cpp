/*
 * Checks the order in which the own folders are chosen and the conditions for keeping files beside
 * the program. The first test feeds ownFolders a table of made-up environments, so the variables
 * of the user running it don't matter. The second uses real files in a temporary folder, because
 * keepsFilesBeside resolves paths and asks the system for write permission.
 */
#include "platform/host/own_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tests/support/temp_folder.h"

namespace platform {
namespace {

TEST(OwnFolders, KorvoHomeThenBesideTheProgramThenTheXdgFolders) {
  struct Case {
    std::map<std::string, std::string> environment;
    bool besideProgram;
    std::optional<OwnFolders> folders;
  };
  // Each row that gets as far as the home folder sets an absolute HOME, so no result depends on
  // the user database.
  const Case cases[] = {
      {{{"HOME", "/home/ann"}}, false, OwnFolders{"/home/ann/.local/state/korvo", "/home/ann/.config/korvo"}},
      {{{"HOME", "/home/ann"}}, true, std::nullopt},
      {{{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "/var/ann"}, {"XDG_CONFIG_HOME", "/etc/ann"}},
       false,
       OwnFolders{"/var/ann/korvo", "/etc/ann/korvo"}},
      // relative or empty XDG values are ignored, as the XDG rules say
      {{{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "state"}, {"XDG_CONFIG_HOME", ""}},
       false,
       OwnFolders{"/home/ann/.local/state/korvo", "/home/ann/.config/korvo"}},
      // one folder for all, beside the program or not
      {{{"HOME", "/home/ann"}, {"KORVO_HOME", "/srv/korvo"}}, false, OwnFolders{"/srv/korvo", "/srv/korvo"}},
      {{{"KORVO_HOME", "/srv/korvo"}, {"XDG_STATE_HOME", "/var/ann"}}, true, OwnFolders{"/srv/korvo", "/srv/korvo"}},
      {{{"HOME", "/home/ann"}, {"KORVO_HOME", ""}}, true, std::nullopt},
  };
  for (const auto& c : cases) {
    // A name missing from the row's map gives nullopt, as an unset variable would; an empty value
    // stays an empty string.
    const auto lookUp = [&](const std::string& name) -> std::optional<std::string> {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? std::nullopt : std::optional(it->second);
    };
    const auto got = ownFolders(lookUp, c.besideProgram);
    // The assertion ends the test on a mismatch, so c.folders holds a value wherever it is
    // dereferenced below.
    ASSERT_EQ(got.has_value(), c.folders.has_value()) << c.environment.size() << " variables";
    if (got) {
      EXPECT_EQ(got->state, c.folders->state);
      EXPECT_EQ(got->config, c.folders->config);
    }
  }
}

TEST(OwnFolders, BesideTheProgramOnlyInADriveFolderTheUserMayWrite) {
  testing_support::TempFolder temp;
  const std::string program = temp.write("TOOLS/Korvo", "").string();
  EXPECT_TRUE(keepsFilesBeside("C:\\TOOLS\\KORVO", program));
  // outside every drive
  EXPECT_FALSE(keepsFilesBeside("", program));
  // where installed programs live, whoever runs them
  EXPECT_FALSE(keepsFilesBeside("C:\\USR\\BIN\\KORVO", "/usr/bin/korvo"));
  EXPECT_FALSE(keepsFilesBeside("C:\\USR\\LOCAL\\BIN\\KORVO", "/usr/local/bin/korvo"));
  // Writable and outside /usr, so only the folder name "bin" rules this one out.
  const std::string userInstalled = temp.write(".local/bin/korvo", "").string();
  EXPECT_FALSE(keepsFilesBeside("C:\\LOCAL~1\\BIN\\KORVO", userInstalled));
  if (::geteuid() != 0) {  // root may write any folder
    ::chmod((temp.path() / "TOOLS").c_str(), 0555);
    // Mode 0555 has no write bit, so access() refuses. The mode is put back afterwards, since
    // removing a file needs write permission on its folder.
    EXPECT_FALSE(keepsFilesBeside("C:\\TOOLS\\KORVO", program));
    ::chmod((temp.path() / "TOOLS").c_str(), 0755);
  }
}

}  // namespace
}  // namespace platform
