#include "platform/dos/host_arguments.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/dos_drives.h"
#include "platform/pc/clock.h"
#include "platform/pc/console.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Drive C: is the folder "c" of a temporary folder, the current directory
// C:\SHOP; HOME is C:\SHOP too; "outside" lies beside the drive.
TEST(HostPathArgument, NamesTheFileOrSaysWhyNot) {
  testing_support::TempFolder temp;
  for (const char* file : {"c/shop/LOGO.TIF", "c/shop/sub/logo.tif", "c/shop/Big Poster.tif", "c/shop/Twin.tif",
                           "c/shop/TWIN.TIF", "c/OTHER.TIF", "outside/x.tif"})
    temp.write(file, "II*");
  std::string deep = "c/shop";
  for (const char letter : std::string("defghij")) deep += "/" + std::string(8, letter);
  deep += "/x.tif";
  temp.write(deep, "II*");
  FakeClock clock;
  ScriptedConsole console;
  DosDrives drives({{'C', (temp.path() / "c").string()}}, 'C', "\\SHOP");
  Machine machine(clock, drives, console);
  const std::string work = fs::canonical(temp.path() / "c/shop").string();
  machine.setEnvironment("HOME", work);

  using Kind = HostPathArgument::Kind;
  struct Case {
    std::string argument;
    Kind kind;
    std::string dosPathOrReason;  // the DOS path, or a part of the reason
  } cases[] = {
      // Host paths of files: their DOS paths, below the current directory relative.
      {"sub/logo.tif", Kind::kDosPath, "SUB\\LOGO.TIF"},
      {"./sub/logo.tif", Kind::kDosPath, "SUB\\LOGO.TIF"},
      {work + "/sub/logo.tif", Kind::kDosPath, "SUB\\LOGO.TIF"},
      {"~/sub/logo.tif", Kind::kDosPath, "SUB\\LOGO.TIF"},
      {"../OTHER.TIF", Kind::kDosPath, "C:\\OTHER.TIF"},
      {"./Big Poster.tif", Kind::kDosPath, "BIG~"},
      // Host paths that are refused, with the reason.
      {"sub/none.tif", Kind::kRefused, "no such file in sub/"},
      {"sub/x/y.tif", Kind::kRefused, "no such folder sub/x/"},
      {work + "/nosuch/x.tif", Kind::kRefused, "no such folder"},
      {"sub/", Kind::kRefused, "is a folder"},
      {"../../outside/x.tif", Kind::kRefused, "outside the drives"},
      {"./Twin.tif", Kind::kRefused, "no DOS name"},
      {"./" + deep.substr(7), Kind::kRefused, "longer than the 64 characters"},
      // Not on the host, but a piece names a file here: not taken for it.
      {"/zzz/yyy/logo.tif", Kind::kRefused, "its piece logo.tif names a file here"},
      {"/zzz/yyy/logo", Kind::kRefused, "its piece logo names a file here"},
      // DOS text: switches glued or alone, DOS paths, a name and its switch.
      {"/P1/R300", Kind::kDosText, ""},
      {"/P1", Kind::kDosText, ""},
      {"LOGO.TIF/P1", Kind::kDosText, ""},
      {"C:\\SHOP\\SUB\\LOGO.TIF", Kind::kDosText, ""},
      {"/P1/TC:\\T.TBL", Kind::kDosText, ""},
      {"/zzz/yyy/none.tif", Kind::kDosText, ""},
      {"logo.tif", Kind::kDosText, ""},
  };
  for (const auto& c : cases) {
    const auto read = readHostPathArgument(machine, c.argument);
    EXPECT_EQ(read.kind, c.kind) << c.argument << ": " << read.dosPath << read.reason;
    if (c.kind == Kind::kDosPath) {
      EXPECT_TRUE(read.dosPath.starts_with(c.dosPathOrReason)) << c.argument << ": " << read.dosPath;
    } else if (c.kind == Kind::kRefused) {
      EXPECT_NE(read.reason.find(c.dosPathOrReason), std::string::npos) << c.argument << ": " << read.reason;
    }
  }
}

}  // namespace
}  // namespace platform
