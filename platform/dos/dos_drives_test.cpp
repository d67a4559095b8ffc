/*
 * Checks how a DOS-style drive layer maps short DOS names and paths onto host folders and files,
 * and what it refuses. The first tests call the naming and wildcard functions directly, without
 * touching a disk. Tests built on DrivesTest then pass DOS paths to a DosDrives object and compare
 * the outcome with the host files in a temporary folder, so an operation is judged from both
 * sides. Later tests cover host-file helpers used without a drive, and drives set up from the
 * environment. Expected aliases are written out literally, so a change to the alias hash shows up
 * throughout.
 */
#include "platform/dos/dos_drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/dos/host_file.h"
#include "tests/support/temp_folder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads from the current position, so it expects a file just opened. The string is first made as
// long as size() says, then cut to the count read() returned, so a short read leaves no padding
// behind.
std::string readAll(File& file) {
  std::string bytes(static_cast<size_t>(file.size()), '\0');
  bytes.resize(static_cast<size_t>(file.read(bytes.data(), static_cast<int32_t>(bytes.size()))));
  return bytes;
}

// The fallback text makes a failed comparison show that the host name was left out of the list,
// rather than listed under some other alias.
std::string dosNameOf(const std::vector<ShortName>& names, const std::string& host) {
  for (const auto& n : names)
    if (n.hostName == host) return n.dosName;
  return "(none)";
}

TEST(ShortNames, ValidNamesAreUpperCasedOthersGetAliasesOfTheirOwnName) {
  struct Case {
    std::string host;
    std::string dos;
  };
  // An alias is up to three usable characters of the name, "~", four hash characters, and up to
  // three of the extension. "archive.tar.gz" gives ARC from the front and GZ after the last dot;
  // "a+b [1].jpeg" skips the sign, space and brackets to give AB1, and JPE. The non-ASCII name has
  // no usable character, so its alias starts with "~". "POS~W77M.TIF" is already valid and stays
  // as it is, so a real file can carry the same name as another file's alias.
  const Case cases[] = {
      {"poster print.tif", "POS~W77M.TIF"},
      {"Poster Print.tif", "POS~YWN6.TIF"},  // the hash is of the host name as it is spelled
      {"Image.Tif", "IMAGE.TIF"},
      {"do_kor.bat", "DO_KOR.BAT"},
      {"Kgui", "KGUI"},
      {"POS~W77M.TIF", "POS~W77M.TIF"},
      {".bashrc", "BAS~SMUW"},
      {"archive.tar.gz", "ARC~IBY7.GZ"},
      {"a+b [1].jpeg", "AB1~R4UM.JPE"},
      {"readme.", "REA~UP4B"},
      {"\xe6\x97\xa5\xe6\x9c\xac.tif", "~IUB4.TIF"},
      {"longname.tiff", "LON~54H5.TIF"},
      // a host name that DOS would take for a device gets an alias
      {"nul", "NUL~BCWW"},
      {"CON.txt", "CON~F765.TXT"},
      {"lpt1.prn", "LPT~YL38.PRN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shortNameOf(c.host), c.dos) << c.host;
    // An alias has to be a valid short name itself, or a program could not pass it back as part of
    // a path.
    EXPECT_TRUE(isShortName(shortNameOf(c.host))) << c.host;
  }
}

// What a DOS name stands for never depends on the other entries of the
// folder: a saved selection, a batch or a script keeps naming its file.
TEST(ShortNames, OtherEntriesNeverMoveAnAlias) {
  // The same file alone, beside a name with the same first letters, and beside a numbered name of
  // the kind DOS itself would hand out. A scheme that counted entries would give different answers
  // here.
  const std::vector<std::vector<std::string>> folders = {
      {"poster print b.tif"},
      {"poster print a.tif", "poster print b.tif"},
      {"poster print b.tif", "POST~1.TIF", "poster print c.tif", "poster.tif"},
  };
  for (const auto& folder : folders)
    EXPECT_EQ(dosNameOf(reachableShortNames(folder), "poster print b.tif"), "POS~2P40.TIF") << folder.size();
}

// When two different files map to one DOS name, neither is kept. Picking one would let a program
// open or overwrite the wrong file.
TEST(ShortNames, EntriesThatShareADosNameAreAllOutOfReach) {
  struct Case {
    const char* what;
    std::vector<std::string> folder;
    std::vector<std::string> reachable;  // host names
  };
  // The expected lists are in the order returned. In the last row the single file is reported as
  // "Korvo" although the folder lists "korvo" first.
  const Case cases[] = {
      {"names that differ only by case", {"image.tif", "IMAGE.TIF", "other.tif"}, {"other.tif"}},
      {"two aliases whose hashes meet", {"scan 498.tif", "scan 3837.tif", "scan 70.tif"}, {"scan 70.tif"}},
      {"a real name equal to an alias", {"POS~W77M.TIF", "poster print.tif"}, {}},
      {"one name listed twice is one entry", {"a.tif", "a.tif", ".", ".."}, {"a.tif"}},
      {"a link beside its target is one file", {"korvo", "Korvo", "kgui"}, {"Korvo", "kgui"}},
  };
  // Here Korvo and korvo are one file, and no other two.
  const auto sameFile = [](const std::string& a, const std::string& b) {
    // Answers the same in both argument orders, so the result cannot depend on which spelling is
    // compared with which.
    return (a == "Korvo" && b == "korvo") || (a == "korvo" && b == "Korvo");
  };
  for (const auto& c : cases) {
    std::vector<std::string> reachable;
    for (const auto& n : reachableShortNames(c.folder, sameFile)) reachable.push_back(n.hostName);
    EXPECT_EQ(reachable, c.reachable) << c.what;
  }
}

// A name has one to eight characters, then optionally a dot and one to three more; "12345678.123"
// is the longest form. "A." is no name, since nothing follows its dot, but "*." is a pattern,
// which asks for names without an extension.
TEST(ShortNames, NameRules) {
  for (const char* good : {"A", "KORVO.TBL", "~Temp.rle", "do_kor.bat", "12345678.123", "{X}-@!.$%&"})
    EXPECT_TRUE(isShortName(good)) << good;
  for (const char* bad :
       {"", ".", "..", ".bashrc", "123456789", "A.1234", "A.B.C", "A.", "A B", "A+B", "A*", "A;B", "\xe9t\xe9"})
    EXPECT_FALSE(isShortName(bad)) << bad;
  EXPECT_TRUE(isShortPattern("*.*"));
  EXPECT_TRUE(isShortPattern("~*.RLE"));
  EXPECT_TRUE(isShortPattern("*."));
  EXPECT_FALSE(isShortPattern("poster print.tif"));
  // Four characters after the dot could not match a three-character extension, so the pattern is
  // refused outright.
  EXPECT_FALSE(isShortPattern("*.TIFF"));
}

TEST(Wildcards, DosMatchingRules) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  };
  // clang-format off
  const Case cases[] = {
      {"POSTER.TIF", "*.*", true},  {"README", "*.*", true},       {"README", "*", true},
      {"POSTER.TIF", "*", false},   {"README", "*.", true},        {"~TEMP.RLE", "~*.RLE", true},
      {"TEMP.RLE", "~*.RLE", false}, {"~TEMP.RLE", "~*.rle", true}, {"A.TIF", "?.TIF", true},
      {"AB.TIF", "?.TIF", false},   {"A.TIF", "A?.TIF", true},     {"POSTER.TIF", "P*R.TIF", true},
      {"PLOT.TIF", "P*R.TIF", true}, {"X.TIF", "X.T", false},      {"X.T", "X.T??", true},
      {".", "*.*", true},           {"..", "*.*", true},           {".", "*.TIF", false},
      {"image.tif", "IMAGE.TIF", true},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

// Drive C: is the folder "drive" of a temporary folder; "outside" lies beside it.
class DrivesTest : public ::testing::Test {
 protected:
  // The drive is set up before its files are written, so these tests also rely on DosDrives
  // looking at the folder when asked, not only at construction.
  DrivesTest() : drives({{'C', (temp.path() / "drive").string()}}, 'C', "\\") {
    temp.write("outside/secret.txt", "secret");
    temp.write("drive/poster print.tif", "poster");
    temp.write("drive/Image.Tif", "image");
    temp.write("drive/~Temp.rle", "job");
    temp.write("drive/~Old.rle", "old job");
    temp.write("drive/keep.rle", "keep");
    // Together with ART this makes seven entries at the top of the drive, a number the device test
    // counts on. Adding a file here changes that test and the full listings.
    temp.write("drive/README", "readme");
    temp.write("drive/ART/plot.tif", "plot");
    // The dot files are there for the attribute tests: a leading dot on the host is reported as
    // the hidden attribute.
    temp.write("drive/ART/.hidden", "hidden");
    fs::create_directories(temp.path() / "drive/ART/Sub");
    fs::create_directories(temp.path() / "drive/ART/.cache");
  }
  // Only joins the path, without looking at the disk, so it can name files that do not exist yet.
  // An empty argument gives the drive folder with a trailing slash.
  std::string hostOf(const char* relative) const { return (temp.path() / "drive" / relative).string(); }
  // Keeps the order find() returned, so comparing the result with a list also checks the sorting.
  std::vector<std::string> names(const char* search, uint8_t mask) const {
    std::vector<std::string> out;
    for (const auto& e : drives.find(search, mask)) out.push_back(e.name);
    return out;
  }
  // A missing file gives a text of its own, so it cannot be confused with an empty file or the NUL
  // device, which both give "".
  std::string contentOf(const char* dosPath) const {
    auto file = drives.openRead(dosPath);
    return file ? readAll(*file) : "(not found)";
  }

  // Has to stay declared before drives: members are initialised in declaration order, and the
  // drive map is built from temp.path().
  testing_support::TempFolder temp;
  DosDrives drives;
};

TEST_F(DrivesTest, LongHostNameIsFoundOnlyAsItsAlias) {
  EXPECT_EQ(contentOf("POS~W77M.TIF"), "poster");
  EXPECT_EQ(contentOf("c:\\pos~w77m.tif"), "poster");
  EXPECT_EQ(contentOf("poster print.tif"), "(not found)");
  // Dropping the space does not make the name valid: "posterprint" still has more than eight
  // characters.
  EXPECT_EQ(contentOf("posterprint.tif"), "(not found)");
  EXPECT_EQ(drives.hostPath("poster print.tif"), std::nullopt);
  EXPECT_EQ(drives.hostPath("POS~W77M.TIF"), hostOf("poster print.tif"));
  const auto all = names("*.*", 0x37);
  EXPECT_NE(std::find(all.begin(), all.end(), "POS~W77M.TIF"), all.end());
  EXPECT_EQ(std::find(all.begin(), all.end(), "poster print.tif"), all.end());
  // A search text that is not a valid short pattern finds nothing, even when it spells a host name
  // exactly.
  EXPECT_TRUE(drives.find("poster print.tif", 0x27).empty());
  // Writing to the alias writes the host file; nothing new appears.
  auto file = drives.create("POS~W77M.TIF");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->write("new", 3), 3);
  EXPECT_TRUE(file->close());
  // The host file keeps its long name and gets the new content, because create() on an alias
  // empties the file the alias stands for.
  EXPECT_EQ(temp.read("drive/poster print.tif"), "new");
  EXPECT_FALSE(temp.exists("drive/POS~W77M.TIF"));
}

TEST(DrivesCase, AnySpellingOfAShortHostNameIsFound) {
  for (const char* host : {"image.tif", "IMAGE.TIF", "Image.Tif"}) {
    // Each spelling gets a folder of its own. Side by side the three would share one DOS name and
    // all be out of reach.
    testing_support::TempFolder temp;
    temp.write(host, "pixels");
    DosDrives drives({{'C', temp.path().string()}}, 'C', "\\");
    // Covers a drive letter, a leading backslash, and trailing spaces, which are dropped from the
    // name.
    for (const char* dos : {"IMAGE.TIF", "image.tif", "C:\\Image.TIF", "IMAGE.TIF   ", "\\IMAGE.TIF"}) {
      auto file = drives.openRead(dos);
      ASSERT_TRUE(file) << host << " as " << dos;
      EXPECT_EQ(readAll(*file), "pixels");
    }
    ASSERT_EQ(drives.find("*.TIF", 0x27).size(), 1u);
    EXPECT_EQ(drives.find("*.TIF", 0x27)[0].name, "IMAGE.TIF");
    // The entry carries both spellings: the upper-cased DOS name for the program, and the host
    // name untouched.
    EXPECT_EQ(drives.find("*.TIF", 0x27)[0].hostName, host);
    // Creating under another spelling empties the existing file.
    ASSERT_TRUE(drives.create("Image.tif"));
    // Still one entry: create() reused the existing file instead of adding "Image.tif" beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(temp.read(host), "");
  }
}

TEST_F(DrivesTest, AnAliasKeepsNamingItsFileWhateverComesAndGoes) {
  temp.write("drive/poster print b.tif", "b");
  EXPECT_EQ(contentOf("C:\\POS~2P40.TIF"), "b");
  temp.write("drive/poster print a.tif", "a");
  EXPECT_EQ(contentOf("C:\\POS~2P40.TIF"), "b");
  // Both files begin with the same three letters and have the same extension, so only the hash
  // part separates their aliases.
  EXPECT_EQ(contentOf("C:\\POS~PPT1.TIF"), "a");
  fs::remove(temp.path() / "drive/poster print b.tif");
  // Once its file is gone the alias leads nowhere; it does not pass to the similar file that
  // remains.
  EXPECT_EQ(contentOf("C:\\POS~2P40.TIF"), "(not found)");
  // A folder's alias too: the current directory stays what it was.
  temp.write("drive/Art Work/x.tif", "x");
  ASSERT_TRUE(drives.setCurrentDirectory("\\ART~Y9TV"));
  fs::create_directories(temp.path() / "drive/Art Works");
  // The current directory is kept as a DOS path, so this holds only because a new "Art Works"
  // beside it leaves the first folder's alias alone.
  EXPECT_EQ(drives.currentDirectory('C'), "\\ART~Y9TV");
  EXPECT_EQ(contentOf("X.TIF"), "x");
}

// Two host entries under one DOS name: neither is opened, made, listed or
// named, whichever came first.
TEST_F(DrivesTest, ADosNameThatTwoEntriesShareIsRefused) {
  struct Case {
    const char* what;
    const char* first;
    const char* second;
    const char* dos;
  };
  const Case cases[] = {
      {"names that differ only by case", "clash.tif", "CLASH.TIF", "CLASH.TIF"},
      {"aliases whose hashes meet", "scan 498.tif", "scan 3837.tif", "SCA~ZS7O.TIF"},
      {"a real name equal to an alias", "POS~W77M.TIF", "poster print.tif", "POS~W77M.TIF"},
  };
  for (const auto& c : cases) {
    temp.write(std::string("drive/") + c.first, "first");
    temp.write(std::string("drive/") + c.second, "second");
    EXPECT_EQ(contentOf(c.dos), "(not found)") << c.what;
    EXPECT_EQ(drives.hostPath(c.dos), std::nullopt) << c.what;
    EXPECT_FALSE(drives.create(c.dos)) << c.what;
    EXPECT_FALSE(drives.remove(c.dos)) << c.what;
    EXPECT_TRUE(drives.find(c.dos, 0x27).empty()) << c.what;
    // create() empties an existing file, so the unchanged contents show that the refusal came
    // before either file was opened for writing.
    EXPECT_EQ(temp.read(std::string("drive/") + c.first), "first") << c.what;
    EXPECT_EQ(temp.read(std::string("drive/") + c.second), "second") << c.what;
    // With one of the two gone the clash is over at once, which means it is judged from the folder
    // as it is now and not from a remembered list.
    fs::remove(temp.path() / "drive" / c.first);
    EXPECT_EQ(contentOf(c.dos), "second") << c.what << ": the other one alone is reachable again";
    // Clears the way for the next row. The last row's second file is the fixture's own "poster
    // print.tif", so it no longer exists after the loop.
    fs::remove(temp.path() / "drive" / c.second);
  }
  // One file under two spellings (a program and its lower-case link) is no clash.
  temp.write("drive/Korvo", "program");
  fs::create_symlink("Korvo", temp.path() / "drive/korvo");
  EXPECT_EQ(contentOf("KORVO"), "program");
  EXPECT_EQ(names("KORVO", 0x27), std::vector<std::string>{"KORVO"});
}

TEST_F(DrivesTest, PathsNeverLeaveTheDrive) {
  ASSERT_TRUE(drives.setCurrentDirectory("\\ART"));
  // ".." at the root stays at the root. From \ART the first step reaches the root, the other two
  // change nothing, and README is found there.
  EXPECT_EQ(drives.hostPath("..\\..\\..\\README"), hostOf("README"));
  EXPECT_EQ(drives.hostPath("C:\\..\\..\\ART\\PLOT.TIF"), hostOf("ART/plot.tif"));
  // The extra step up is absorbed by the root, so the lookup is for a folder OUTSIDE inside the
  // drive, which does not exist.
  EXPECT_EQ(contentOf("..\\..\\OUTSIDE\\SECRET.TXT"), "(not found)");
  EXPECT_EQ(drives.hostPath("..\\..\\OUTSIDE\\SECRET.TXT"), std::nullopt);
  EXPECT_FALSE(drives.create("..\\..\\OUTSIDE\\NEW.TXT"));
  EXPECT_FALSE(temp.exists("outside/NEW.TXT"));
  // Host separators, empty parts and names that are not DOS names.
  for (const char* bad :
       {"..\\/README", "/etc/passwd", "\\\\README", "C:\\ART\\", "ART\\\\PLOT.TIF", "..\\ ", "A*.TIF", "..\\..."})
    EXPECT_EQ(drives.hostPath(bad), std::nullopt) << bad;
}

TEST_F(DrivesTest, SymbolicLinksOutOfTheDriveAreRefused) {
  fs::create_directory_symlink(temp.path() / "outside", temp.path() / "drive/OUT");
  fs::create_symlink(temp.path() / "outside/secret.txt", temp.path() / "drive/leak.txt");
  // The target does not exist. An open that followed the link while creating would make that file
  // outside the drive, which is what the check on "outside/missing.txt" looks for.
  fs::create_symlink(temp.path() / "outside/missing.txt", temp.path() / "drive/dangle.txt");
  fs::create_symlink(temp.path() / "drive/README", temp.path() / "drive/in.lnk");
  fs::create_directory_symlink(temp.path() / "drive/ART", temp.path() / "drive/art2");
  EXPECT_EQ(contentOf("OUT\\SECRET.TXT"), "(not found)");
  EXPECT_EQ(contentOf("LEAK.TXT"), "(not found)");
  EXPECT_FALSE(drives.create("LEAK.TXT"));
  EXPECT_FALSE(drives.create("DANGLE.TXT"));
  EXPECT_FALSE(drives.create("OUT\\NEW.TXT"));
  EXPECT_FALSE(temp.exists("outside/missing.txt"));
  EXPECT_FALSE(temp.exists("outside/NEW.TXT"));
  EXPECT_EQ(temp.read("outside/secret.txt"), "secret");
  // A folder link leading out cannot be searched either, so its contents do not show up under a
  // DOS path.
  EXPECT_TRUE(drives.find("OUT\\*.*", 0x37).empty());
  // The links leading out are also left out of the listing, so a program is not shown names it
  // could not open.
  const auto all = names("*.*", 0x37);
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const std::string& n) { return n == "OUT" || n == "LEAK.TXT" || n == "DANGLE.TXT"; }),
            0);
  // Links that stay inside work like what they point to.
  EXPECT_EQ(contentOf("IN.LNK"), "readme");
  EXPECT_EQ(contentOf("ART2\\PLOT.TIF"), "plot");
  EXPECT_NE(std::find(all.begin(), all.end(), "ART2"), all.end());
}

// Plain files are listed even with mask 0x00; further bits add kinds of entries. Going from 0x21
// to 0x27 adds the hidden file, 0x10 adds folders, and 0x13 adds hidden folders as well. With 0x08
// alone nothing is found.
TEST_F(DrivesTest, AttributeMasksSelectEntries) {
  struct Case {
    const char* search;
    uint8_t mask;
    std::vector<std::string> expected;
  };
  // "." and ".." come with the folders, but only below the root: the 0x10 search of the root lists
  // neither. "~" sorts after the letters, so the "~" names stand last.
  const Case cases[] = {
      {"ART\\*.*", 0x27, {"HID~0879", "PLOT.TIF"}},
      {"ART\\*.*", 0x21, {"PLOT.TIF"}},
      {"ART\\*.*", 0x00, {"PLOT.TIF"}},
      {"ART\\*.*", 0x10, {".", "..", "PLOT.TIF", "SUB"}},
      {"ART\\*.*", 0x13, {".", "..", "CAC~V3FL", "HID~0879", "PLOT.TIF", "SUB"}},
      {"ART\\*.*", 0x08, {}},
      {"*.*", 0x10, {"ART", "IMAGE.TIF", "KEEP.RLE", "POS~W77M.TIF", "README", "~OLD.RLE", "~TEMP.RLE"}},
      {"ART", 0x10, {"ART"}},
      {"ART", 0x27, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.search, c.mask), c.expected) << c.search << " mask " << int(c.mask);
  // The indexes below rely on the sorted order: ".", "..", the alias of ".cache", the alias of
  // ".hidden", PLOT.TIF, SUB.
  const auto art = drives.find("ART\\*.*", 0x13);
  EXPECT_EQ(art[4].attributes, attr::kArchive);  // PLOT.TIF
  EXPECT_EQ(art[4].size, 4);
  EXPECT_EQ(art[2].attributes, attr::kDirectory | attr::kHidden);  // .cache
}

TEST_F(DrivesTest, WildcardSearchesInAnyFolder) {
  struct Case {
    const char* search;
    std::vector<std::string> expected;
  };
  // "C:ART\P*.*" has no backslash after the colon, so it starts from the current directory of C:.
  // Five "?" match the five letters of IMAGE but not the eight characters of POS~W77M. A path that
  // ends without a pattern, such as "C:\", finds nothing.
  const Case cases[] = {
      {"~*.rle", {"~OLD.RLE", "~TEMP.RLE"}},
      {"C:\\*.RLE", {"KEEP.RLE", "~OLD.RLE", "~TEMP.RLE"}},
      {"*", {"README"}},
      {"*.TIF", {"IMAGE.TIF", "POS~W77M.TIF"}},
      {"?????.TIF", {"IMAGE.TIF"}},
      {"C:ART\\P*.*", {"PLOT.TIF"}},
      {"\\ART\\..\\IMAGE.*", {"IMAGE.TIF"}},
      {"NOSUCH\\*.*", {}},
      {"*.TIFF", {}},
      {"", {}},
      {"C:\\", {}},
      // an empty folder name before the pattern is no path, at the root too
      {"\\\\*.*", {}},
      {"C:\\\\*.TIF", {}},
      {"ART\\\\*.*", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.search, 0x27), c.expected) << c.search;
}

TEST_F(DrivesTest, CurrentDriveAndDirectory) {
  EXPECT_EQ(drives.currentDirectory('C'), "\\");
  EXPECT_TRUE(drives.setCurrentDirectory("art\\sub"));
  // The directory is reported from the root and in upper case, however it was typed.
  EXPECT_EQ(drives.currentDirectory('c'), "\\ART\\SUB");
  EXPECT_EQ(drives.hostPath("..\\PLOT.TIF"), hostOf("ART/plot.tif"));
  EXPECT_FALSE(drives.setCurrentDirectory("\\README"));
  EXPECT_FALSE(drives.setCurrentDirectory("\\NOSUCH"));
  // The two refused changes, one to a file and one to a missing folder, left the old directory in
  // force.
  EXPECT_EQ(drives.currentDirectory('C'), "\\ART\\SUB");
  EXPECT_FALSE(drives.setCurrentDrive('D'));
  EXPECT_EQ(drives.currentDrive(), 'C');
  EXPECT_FALSE(drives.driveIsValid('D'));
  // An empty string means there is no such drive; the root of a valid drive is "\".
  EXPECT_EQ(drives.currentDirectory('D'), "");
  EXPECT_EQ(drives.hostPath("D:\\X"), std::nullopt);

  // D: lies inside C:, and its letter is given in lower case to show that letters are folded.
  DosDrives two({{'C', hostOf("")}, {'d', hostOf("ART")}}, 'd', "\\SUB");
  EXPECT_EQ(two.currentDrive(), 'D');
  EXPECT_EQ(two.currentDirectory('D'), "\\SUB");
  // The directory belongs to the drive, so D: still stands in \SUB after the change to C:, as the
  // next two paths show.
  EXPECT_TRUE(two.setCurrentDrive('c'));
  EXPECT_EQ(two.hostPath("D:PLOT.TIF"), hostOf("ART/Sub/PLOT.TIF"));  // D:'s own directory; a new name
  EXPECT_EQ(two.hostPath("D:..\\PLOT.TIF"), hostOf("ART/plot.tif"));
}

TEST_F(DrivesTest, DosPathOfHostPath) {
  DosDrives two({{'C', hostOf("")}, {'D', hostOf("ART")}}, 'C', "\\");
  EXPECT_EQ(two.dosPathOf(hostOf("poster print.tif")), "C:\\POS~W77M.TIF");
  EXPECT_EQ(two.dosPathOf(hostOf("ART/plot.tif")), "D:\\PLOT.TIF");  // the longest folder wins
  // The folder that is a drive's own root becomes that root, not the folder ART on C:.
  EXPECT_EQ(two.dosPathOf(hostOf("ART")), "D:\\");
  EXPECT_EQ(two.dosPathOf(hostOf("ART/Sub/../plot.tif")), "D:\\PLOT.TIF");
  EXPECT_EQ(two.dosPathOf((temp.path() / "outside/secret.txt").string()), "");
  // Unlike hostPath(), which also answers for a file still to be made, this needs the host file to
  // exist.
  EXPECT_EQ(two.dosPathOf(hostOf("missing")), "");
}

TEST_F(DrivesTest, FilesReadWriteAppendSeek) {
  auto out = drives.create("ART\\NEW.PRN");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->write("abcdef", 6), 6);
  EXPECT_TRUE(out->close());
  // Closing twice is allowed and repeats the success; writing after the close takes nothing.
  EXPECT_TRUE(out->close());
  EXPECT_EQ(out->write("x", 1), 0);
  EXPECT_TRUE(temp.exists("drive/ART/NEW.PRN"));  // spelled as the program spells it

  auto more = drives.openAppend("art\\new.prn");
  ASSERT_TRUE(more);
  EXPECT_EQ(more->write("gh", 2), 2);
  EXPECT_TRUE(more->close());

  auto in = drives.openRead("ART\\NEW.PRN");
  ASSERT_TRUE(in);
  // Six bytes from create() and two from openAppend(), so the append went to the end and did not
  // empty the file.
  EXPECT_EQ(in->size(), 8);
  EXPECT_TRUE(in->seek(6));
  char tail[8] = {};
  // Two bytes remain after offset 6 of 8. The zeroed buffer ends the text for the comparison
  // below.
  EXPECT_EQ(in->read(tail, 8), 2);
  EXPECT_EQ(std::string(tail), "gh");
  // A read at an offset: what lies there, short at the end, nothing past
  // it or before the start.
  char some[4] = {};
  EXPECT_EQ(in->readAt(2, some, 3), 3);
  EXPECT_EQ(std::string(some), "cde");
  // Offset 7 is the last byte, so one is read; offset 9 lies past the end and gives 0 rather than
  // an error value.
  EXPECT_EQ(in->readAt(7, some, 3), 1);
  EXPECT_EQ(some[0], 'h');
  EXPECT_EQ(in->readAt(9, some, 3), 0);
  EXPECT_EQ(in->readAt(-1, some, 3), 0);
  EXPECT_FALSE(in->seek(-1));
  // The failed write is remembered, which is why the close after it reports failure although all
  // the reads went well.
  EXPECT_EQ(in->write("x", 1), 0);
  EXPECT_FALSE(in->close());  // a write to a file opened for reading failed

  EXPECT_FALSE(drives.openRead("ART"));  // a folder is no file
  EXPECT_FALSE(drives.create("ART"));
  EXPECT_FALSE(drives.create("C:\\"));
  EXPECT_FALSE(drives.create("NOSUCH\\X.PRN"));  // missing folder on the way
  // The base name is too long for DOS. Since nothing by that name exists to have an alias, there
  // is no file to stand for it and none is made.
  EXPECT_FALSE(drives.create("LONGFILENAME.PRN"));
  EXPECT_FALSE(drives.openAppend("A B.PRN"));
}

TEST_F(DrivesTest, DeviceNamesAreNoFiles) {
  // NUL is recognised in any case, with an extension, with a trailing colon, and inside a folder.
  for (const char* nul : {"NUL", "nul.txt", "C:\\ART\\NUL", "NUL:"}) {
    auto sink = drives.create(nul);
    ASSERT_TRUE(sink) << nul;
    // The write reports every byte as taken, so a program that checks the count sees success,
    // while reading finds the end at once.
    EXPECT_EQ(sink->write("gone", 4), 4);
    EXPECT_TRUE(sink->close());
    auto source = drives.openRead(nul);
    ASSERT_TRUE(source);
    char byte;
    EXPECT_EQ(source->read(&byte, 1), 0);
  }
  // The other device names are refused for both directions and do not fall through to a host file.
  for (const char* device : {"PRN", "LPT1", "lpt2:", "CON", "COM1.TXT", "AUX"}) {
    EXPECT_FALSE(drives.create(device)) << device;
    EXPECT_FALSE(drives.openRead(device)) << device;
  }
  // Still the fixture's seven entries: no device name left a file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path() / "drive"), fs::directory_iterator()), 7);
  EXPECT_FALSE(drives.remove("NUL"));
}

TEST_F(DrivesTest, HostFilesNamedLikeDevicesAreListedAndOpenedByTheirAlias) {
  temp.write("drive/nul", "not empty");
  temp.write("drive/Con.txt", "console");
  EXPECT_EQ(names("*.*", attr::kArchive),
            (std::vector<std::string>{"CON~XU31.TXT", "IMAGE.TIF", "KEEP.RLE", "NUL~BCWW", "POS~W77M.TIF", "README",
                                      "~OLD.RLE", "~TEMP.RLE"}));
  EXPECT_EQ(contentOf("NUL~BCWW"), "not empty");
  EXPECT_EQ(contentOf("CON~XU31.TXT"), "console");
  // The plain name keeps meaning the device, even with a host file "nul" in the folder, so it
  // reads as empty instead of "not empty".
  EXPECT_EQ(contentOf("NUL"), "");
  EXPECT_EQ(contentOf("CON.TXT"), "(not found)");
}

// On Linux, writes to /dev/full fail for lack of space, which gives a real write error without
// filling a disk.
TEST(DrivesDevices, CloseReportsWriteErrors) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  DosDrives drives({{'C', "/dev"}}, 'C', "\\");
  auto full = drives.create("FULL");
  ASSERT_TRUE(full);
  EXPECT_LT(full->write("data", 4), 4);
  // A program that ignored the short write still learns of the lost data when it closes the file.
  EXPECT_FALSE(full->close());
  // "NULL" has four letters, so it is not the DOS device NUL but the host's /dev/null, and
  // openRead() refuses it as it is no regular file.
  EXPECT_FALSE(drives.openRead("NULL"));  // devices are not read as files
}

TEST_F(DrivesTest, AHiddenDriveIsReachedByPathOnly) {
  const fs::path own = temp.path() / "home/.local/state/korvo";
  drives.addHiddenDrive('[', own.string());
  // A letter is turned away without a report, so the next line checks it by trying to use the
  // drive.
  drives.addHiddenDrive('D', (temp.path() / "outside").string());  // letters are no hidden drives
  EXPECT_FALSE(drives.hostPath("D:\\SECRET.TXT"));

  // Nothing is made before the first write; then the folders on the way,
  // private to the user.
  EXPECT_FALSE(drives.openRead("[:\\KORVO.LOG"));
  EXPECT_TRUE(drives.find("[:\\*.*", attr::kDirectory).empty());
  // Neither a failed read nor a search may make folders; only opening for writing may.
  EXPECT_FALSE(fs::exists(temp.path() / "home"));
  auto log = drives.openAppend("[:\\Korvo.log");
  ASSERT_TRUE(log);
  ASSERT_EQ(log->write("line\r\n", 6), 6);
  ASSERT_TRUE(log->close());
  EXPECT_EQ(temp.read("home/.local/state/korvo/Korvo.log"), "line\r\n");
  // The folders above the drive's own are checked too, since they were also made on the way. The
  // whole mode is compared, so group and others must have no rights at all.
  for (const fs::path& folder : {temp.path() / "home", temp.path() / "home/.local", own})
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;

  // Found, renamed within it, named to the user by the host path.
  EXPECT_EQ(contentOf("[:\\korvo.log"), "line\r\n");
  EXPECT_EQ(names("[:\\*.LOG", 0), std::vector<std::string>{"KORVO.LOG"});
  EXPECT_TRUE(drives.rename("[:\\Korvo.log", "[:\\OLD.LOG"));
  // A user could not make sense of the hidden drive's letter, so its files are shown by host path,
  // while names on an ordinary drive are shown unchanged.
  EXPECT_EQ(drives.shownName("[:\\OLD.LOG"), (own / "OLD.LOG").string());
  EXPECT_EQ(drives.shownName("C:\\ART\\PLOT.TIF"), "C:\\ART\\PLOT.TIF");

  // Never a drive to list, to change to, or to leave through "..".
  EXPECT_FALSE(drives.driveIsValid('['));
  EXPECT_FALSE(drives.setCurrentDrive('['));
  EXPECT_EQ(drives.currentDrive(), 'C');
  EXPECT_EQ(drives.drives().size(), 1u);
  // Four steps up from home/.local/state/korvo is the temporary folder, so without the stop at the
  // root this path would reach the real secret.txt.
  EXPECT_FALSE(drives.openRead("[:\\..\\..\\..\\..\\outside\\SECRET.TXT"));
  EXPECT_FALSE(drives.openRead("]:\\OLD.LOG"));
}

TEST_F(DrivesTest, RemoveAndRename) {
  EXPECT_TRUE(drives.remove("~temp.rle"));
  EXPECT_FALSE(temp.exists("drive/~Temp.rle"));
  EXPECT_FALSE(drives.remove("~TEMP.RLE"));
  EXPECT_FALSE(drives.remove("ART"));
  EXPECT_FALSE(drives.remove("ART\\SUB"));
  EXPECT_TRUE(temp.exists("drive/ART/Sub"));

  EXPECT_FALSE(drives.rename("KEEP.RLE", "README"));   // the new name exists
  EXPECT_TRUE(drives.rename("keep.rle", "KEEP.RLE"));  // case only: no change
  // Both spellings are the same DOS name, so the call succeeds and the host file keeps its
  // lower-case spelling.
  EXPECT_TRUE(temp.exists("drive/keep.rle"));
  EXPECT_TRUE(drives.rename("KEEP.RLE", "ART\\KEPT.RLE"));
  // A rename may move a file into another folder; the new host name is spelled as the caller gave
  // it.
  EXPECT_EQ(temp.read("drive/ART/KEPT.RLE"), "keep");
  EXPECT_FALSE(drives.rename("NOSUCH", "OTHER"));
  EXPECT_FALSE(drives.rename("README", "..\\..\\OUTSIDE\\README"));
  EXPECT_TRUE(temp.exists("drive/README"));
}

// A temporary file is made new under its name: what had the name (a
// leftover, a planted link) goes, what a link led to stays.
TEST_F(DrivesTest, TemporaryFilesAreMadeNewAndRemovedUnlessPutInPlace) {
  fs::create_symlink(temp.path() / "drive/README", temp.path() / "drive/~LINK.RLE");
  // One name with a leftover file, one held by a link, and one that is free.
  for (const char* name : {"~TEMP.RLE", "~link.rle", "ART\\NEW.$$$"}) {
    auto file = drives.createTemporary(name);
    ASSERT_TRUE(file) << name;
    EXPECT_FALSE(fs::is_symlink(file->hostPath())) << name;
    EXPECT_EQ(file->write("new", 3), 3) << name;
    EXPECT_TRUE(file->close()) << name;
    EXPECT_EQ(temp.read(fs::relative(file->hostPath(), temp.path()).string()), "new") << name;
    // Copied out first, because the object that knows the path is destroyed on the next line.
    const std::string path = file->hostPath();
    file.reset();
    // symlink_status() does not follow links, so a link left under the name would be noticed even
    // if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << name << ": removed with the object";
  }
  EXPECT_EQ(temp.read("drive/README"), "readme");
  EXPECT_FALSE(drives.createTemporary("ART"));  // a folder has the name
  EXPECT_FALSE(drives.createTemporary("NUL"));

  // Removal takes only the file this run made.
  auto file = drives.createTemporary("~TEMP.RLE");
  ASSERT_TRUE(file);
  temp.write("drive/other", "someone else's");
  // Puts a different file under the temporary file's name, as another program might. discard()
  // then has to go by the file it made and not by the name alone.
  fs::rename(temp.path() / "drive/other", file->hostPath());
  file->discard();
  EXPECT_EQ(temp.read("drive/~TEMP.RLE"), "someone else's");
}

// Where an output name leads: a file is written beside its target and put
// in place whole; a device or named pipe is written as it is.
TEST_F(DrivesTest, OutputPlacesAndFilesPutInPlace) {
  ::mkfifo(hostOf("PIPE.PRN").c_str(), 0600);
  fs::create_symlink(hostOf("ART/plot.tif"), hostOf("LINK.PRN"));
  fs::create_symlink(temp.path() / "outside/secret.txt", hostOf("OUT.LNK"));
  using Kind = OutputPlace::Kind;
  // An empty hostPath means the row checks only the kind.
  struct Case {
    const char* name;
    Kind kind;
    std::string hostPath;
  };
  // clang-format off
  const Case cases[] = {
      {"NEW.PRN", Kind::kFile, hostOf("NEW.PRN")},        {"image.tif", Kind::kFile, hostOf("Image.Tif")},
      {"LINK.PRN", Kind::kFile, hostOf("ART/plot.tif")},  {"PIPE.PRN", Kind::kDirect, hostOf("PIPE.PRN")},
      {"ART", Kind::kUnusable, ""},                       {"NOFOLDER\\X.PRN", Kind::kUnusable, ""},
      {"OUT.LNK", Kind::kUnusable, ""},                   {"NUL", Kind::kNul, ""},
      {"CON", Kind::kUnusable, ""},                       {"..\\..\\OUTSIDE\\SECRET.TXT", Kind::kUnusable, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    const OutputPlace place = drives.outputPlace(c.name);
    EXPECT_EQ(place.kind, c.kind) << c.name;
    if (!c.hostPath.empty()) {
      // Only the folder part is resolved: canonical() needs an existing path and NEW.PRN does not
      // exist. Resolving it keeps the comparison right when the temporary folder itself lies
      // behind a link.
      const fs::path expected = fs::canonical(fs::path(c.hostPath).parent_path()) / fs::path(c.hostPath).filename();
      EXPECT_EQ(fs::path(place.hostPath), expected) << c.name;
    }
  }
  // Root may write to a read-only file, so the refusal can be seen only as an ordinary user.
  if (::geteuid() != 0) {
    fs::permissions(hostOf("README"), fs::perms::owner_read);
    EXPECT_EQ(drives.outputPlace("README").kind, Kind::kUnusable);
    fs::permissions(hostOf("README"), fs::perms::owner_read | fs::perms::owner_write);
  }

  // Through the link: the link stays, its target gets the job, with the mode it had.
  fs::permissions(hostOf("ART/plot.tif"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const OutputPlace place = drives.outputPlace("LINK.PRN");
  auto file = drives.createBeside(place);
  ASSERT_TRUE(file);
  // The new file lies beside the link's target, not beside the link. Being in the same folder is
  // what allows it to take the target's place in one step.
  EXPECT_EQ(fs::path(file->hostPath()).parent_path(), fs::path(place.hostPath).parent_path());
  EXPECT_TRUE(fs::path(file->hostPath()).filename().string().starts_with(".plot.tif.korvo-"));
  EXPECT_EQ(temp.read("drive/ART/plot.tif"), "plot");  // not yet
  file->write("the job", 7);
  EXPECT_TRUE(file->commitTo(place.hostPath));
  EXPECT_TRUE(fs::is_symlink(hostOf("LINK.PRN")));
  EXPECT_EQ(temp.read("drive/ART/plot.tif"), "the job");
  // The target is replaced by a new file, so its old mode has to be carried over; otherwise the
  // group's read right would be lost or changed.
  EXPECT_EQ(fs::status(hostOf("ART/plot.tif")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists(file->hostPath()));
}

TEST_F(DrivesTest, OneHostFileUnderAnyOfItsNames) {
  // A second name for the same file by way of a link, which comparing paths as text would miss.
  fs::create_symlink(hostOf("Image.Tif"), hostOf("SAME.TIF"));
  const auto image = drives.identity("IMAGE.TIF");
  ASSERT_TRUE(image);
  for (const char* name : {"image.tif", "C:\\ART\\..\\IMAGE.TIF", "SAME.TIF"})
    EXPECT_EQ(drives.identity(name), image) << name;
  std::string alias;
  // Finds the alias by its host name, so this test does not depend on the hash.
  for (const auto& entry : drives.find("*.TIF", 0))
    if (entry.hostName == "poster print.tif") alias = entry.name;
  ASSERT_FALSE(alias.empty());
  EXPECT_NE(drives.identity(alias), image);
  EXPECT_EQ(drives.identity(alias), hostFileIdentity(hostOf("poster print.tif")));
  EXPECT_FALSE(drives.identity("MISSING.TIF"));
}

// A folder lock is held by one at a time; the kernel lets it go with the holder.
TEST_F(DrivesTest, AFolderLockIsHeldByOneAtATime) {
  // Two separate lock objects on one folder, reached by two spellings of its path.
  auto first = drives.folderLock(".");
  auto second = drives.folderLock("C:\\");
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->tryTake());
  // Taking a lock already held by the same object succeeds again, so a caller need not remember
  // whether it has it.
  EXPECT_TRUE(first->tryTake());
  EXPECT_FALSE(second->tryTake());
  EXPECT_TRUE(drives.folderLock("ART")->tryTake());  // another folder
  // Destroying the holder releases the lock; there is no separate call for it here.
  first.reset();
  EXPECT_TRUE(second->tryTake());
  EXPECT_FALSE(drives.folderLock("NOFOLDER"));
}

// The host-file helpers of programs outside the drives: a file read whole
// (one byte past the limit shows it is longer), never through a link; the
// regular files of a folder, without links and folders.
TEST(HostFiles, ReadWholeAndListRegularFiles) {
  testing_support::TempFolder folder;
  const std::string root = folder.path().string();
  folder.write("a.tbl", std::string(10, 'x'));
  folder.write("sub/b.tbl", "b");
  ASSERT_EQ(::symlink((root + "/a.tbl").c_str(), (root + "/link.tbl").c_str()), 0);

  EXPECT_EQ(readHostFile(root + "/a.tbl", 20)->size(), 10u);
  // With a limit of 4 the ten-byte file gives five bytes. A caller detects a file that is too long
  // by a result larger than the limit.
  EXPECT_EQ(readHostFile(root + "/a.tbl", 4)->size(), 5u);
  EXPECT_FALSE(readHostFile(root + "/link.tbl", 20));
  EXPECT_FALSE(readHostFile(root + "/missing", 20));
  EXPECT_FALSE(readHostFile(root + "/sub", 20));

  auto names = regularFilesIn(root);
  // The list is sorted here so that the check does not depend on the order in which the host
  // returns folder entries.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>{"a.tbl"});
  EXPECT_TRUE(regularFilesIn(root + "/missing").empty());
  EXPECT_TRUE(isHostFolder(root + "/sub"));
  EXPECT_FALSE(isHostFolder(root + "/a.tbl"));

  // Removes the link itself and leaves its target, as the next line confirms.
  EXPECT_TRUE(removeHostFile(root + "/link.tbl"));
  EXPECT_TRUE(folder.exists("a.tbl"));
  EXPECT_FALSE(removeHostFile(root + "/link.tbl"));
}

// A file written under a new name and put in place of another; the ones a
// kill left unfinished are removed, and nothing else of a like name.
TEST(HostFiles, NewFilesNamedAfterAnotherAndTheirLeftovers) {
  testing_support::TempFolder folder;
  const std::string root = folder.path().string();
  folder.write("state", "old");
  folder.write("state.notmine", "keep");
  auto next = newFileNamedAfter(root + "/state.");
  ASSERT_TRUE(next);
  // Eight characters are added to the given start, so the name here is 6 + 8 = 14 long.
  EXPECT_EQ(fs::path(next->hostPath()).filename().string().size(), std::string("state.").size() + 8);
  ASSERT_EQ(next->write("new", 3), 3);
  ASSERT_TRUE(next->commitTo(root + "/state"));
  EXPECT_EQ(folder.read("state"), "new");

  // What a kill leaves: such a file, not put in place.
  folder.write("state.a1b2c3d4", "half");
  // Goes by the shape of the name: "a1b2c3d4" has the eight characters of such a file, "notmine"
  // has seven, and "state" lacks the dot, so only the first goes.
  removeFilesNamedAfter(root + "/state.");
  EXPECT_FALSE(folder.exists("state.a1b2c3d4"));
  EXPECT_TRUE(folder.exists("state"));
  EXPECT_TRUE(folder.exists("state.notmine"));
}

// Changes the working directory and KORVO_DRIVES for one test.
class EnvironmentTest : public DrivesTest {
 protected:
  EnvironmentTest() : savedCwd_(fs::current_path()) {
    // Stored only if the variable was set, so an empty value and an unset one are each restored as
    // they were.
    if (const char* old = std::getenv("KORVO_DRIVES")) savedDrives_ = old;
  }
  // Runs before the members of DrivesTest are destroyed, so the process has left the temporary
  // folder by the time that folder's object goes.
  ~EnvironmentTest() override {
    fs::current_path(savedCwd_);
    if (savedDrives_) setenv("KORVO_DRIVES", savedDrives_->c_str(), 1);
    else unsetenv("KORVO_DRIVES");
  }

 private:
  fs::path savedCwd_;
  std::optional<std::string> savedDrives_;
};

TEST_F(EnvironmentTest, CurrentDriveFromTheWorkingDirectory) {
  // Tests the parsing as well: the space after the comma and the lower-case letter are accepted,
  // while the entry without "=" and the one with an empty folder are skipped, leaving two drives.
  const std::string map = "C=" + hostOf("") + ", d=" + hostOf("ART") + ",bogus,E=";
  setenv("KORVO_DRIVES", map.c_str(), 1);
  fs::current_path(hostOf("ART/Sub"));
  auto inArt = DosDrives::fromEnvironment();
  EXPECT_EQ(inArt.drives().size(), 2u);
  // The working directory lies in both drives, as \ART\SUB on C: and \SUB on D:. The drive with
  // the longer folder is chosen.
  EXPECT_EQ(inArt.currentDrive(), 'D');
  EXPECT_EQ(inArt.currentDirectory('D'), "\\SUB");
  EXPECT_EQ(inArt.currentDirectory('C'), "\\");

  fs::current_path(temp.path() / "outside");
  auto outside = DosDrives::fromEnvironment();
  // A working directory outside the mapped folders cannot be expressed as a DOS path, so the start
  // is the root of C:.
  EXPECT_EQ(outside.currentDrive(), 'C');
  EXPECT_EQ(outside.currentDirectory('C'), "\\");

  unsetenv("KORVO_DRIVES");
  fs::current_path(hostOf("ART"));
  auto whole = DosDrives::fromEnvironment();
  ASSERT_EQ(whole.drives().size(), 1u);
  EXPECT_EQ(whole.drives().at('C'), "/");
  // Without a map, C: is the whole host file system and its current directory follows the working
  // directory, so a bare name is looked up there.
  EXPECT_EQ(whole.hostPath("PLOT.TIF"), hostOf("ART/plot.tif"));
}

}  // namespace
}  // namespace platform
