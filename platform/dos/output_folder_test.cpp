// The output folder: reached without links below its base, written only
// with new files of the user's own, numbered when a name is taken.
#include "platform/dos/output_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace platform {
namespace {

TEST(OutputFolder, MakesNewPrivateFilesNumberedWhenANameIsTaken) {
  testing_support::TempFolder temp;
  temp.write("out/poster.prn", "earlier job");
  temp.write("secret", "the owner's file");
  // The link occupies the second name, so the numbering has to go on to 3. Were the link followed
  // instead, "new" would end up in the file "secret", which the checks below would show.
  std::filesystem::create_symlink(temp.path() / "secret", temp.path() / "out/poster-2.prn");
  auto folder = OutputFolder::open(temp.path().string(), "out");
  ASSERT_TRUE(folder);
  std::string made;
  const int fd = folder->createFile("poster", "prn", made);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(made, "poster-3.prn");
  EXPECT_TRUE(writeAll(fd, "new", 3));
  closeDescriptor(fd);
  EXPECT_EQ(temp.read("out/poster.prn"), "earlier job");
  EXPECT_EQ(temp.read("secret"), "the owner's file");
  EXPECT_EQ(temp.read("out/poster-3.prn"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((temp.path() / "out/poster-3.prn").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions alone to
  // compare.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(OutputFolder, IsReachedWithoutALinkBelowItsBase) {
  testing_support::TempFolder temp;
  temp.write("base/a/b/file", "");
  temp.write("elsewhere/file", "");
  std::filesystem::create_symlink(temp.path() / "elsewhere", temp.path() / "base/a/link");
  std::filesystem::create_symlink(temp.path() / "base", temp.path() / "base-link");
  const std::string base = (temp.path() / "base").string();
  EXPECT_TRUE(OutputFolder::open(base, ""));
  EXPECT_TRUE(OutputFolder::open(base, "a/b"));
  // The link leads to a real folder, so being a folder is not enough: it is refused for being a
  // link.
  EXPECT_FALSE(OutputFolder::open(base, "a/link"));
  EXPECT_FALSE(OutputFolder::open(base, "a/b/file"));
  // This path would lead back to "a" inside the base, yet it is refused, since ".." is rejected by
  // its spelling and not by where it ends.
  EXPECT_FALSE(OutputFolder::open(base, "a/../a"));
  EXPECT_FALSE(OutputFolder::open(base, "missing"));
  // The base is the user's choice: it may itself be a link.
  EXPECT_TRUE(OutputFolder::open((temp.path() / "base-link").string(), "a"));
}

TEST(OutputFolder, TakesCharacterDevicesButNoTerminal) {
  EXPECT_EQ(characterDeviceProblem("/dev/null"), 0);
  // The root folder exists but is no character device, so the answer comes before anything is
  // opened.
  EXPECT_EQ(characterDeviceProblem("/"), ENODEV);
  EXPECT_NE(characterDeviceProblem("/dev/no-such-device"), 0);
  const int fd = openCharacterDevice("/dev/null");
  EXPECT_GE(fd, 0);
  closeDescriptor(fd);
  // Needs a terminal on standard input; when input is redirected, as in many automated runs, this
  // part is passed over.
  if (::isatty(STDIN_FILENO)) {
    EXPECT_EQ(characterDeviceProblem(::ttyname(STDIN_FILENO)), ENODEV);
  }
}

}  // namespace
}  // namespace platform
