#include "frontend/file_picker.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "frontend/test_front_end.h"
#include "platform/pc/keyboard.h"
#include "screenkit/mouse.h"

namespace frontend {
namespace {

using testing::kDoubleTopLeft;
using testing::KguiMachine;
using testing::ScreenCopy;
namespace scan = platform::scan;

constexpr uint8_t kEnter = 13, kEscape = 27, kTab = 9;

// C: holds B.TIF, IMG.TIF, "poster print.tif" (POS~W77M.TIF), NOTE.TXT and
// the folders ART (X.TIF) and -OLD (Y.TIF); D: holds D.TIF.
struct PickerRun {
  // The start value "None" is no path, so finding it afterwards proves that the picker left the
  // target alone.
  explicit PickerRun(std::string start = "None") : target(std::move(start)) {
    k.c.write("B.TIF", "b");
    k.c.write("IMG.TIF", "img");
    k.c.write("poster print.tif", "poster");
    k.c.write("NOTE.TXT", "note");
    k.c.write("ART/X.TIF", "x");
    k.c.write("-OLD/Y.TIF", "y");
    k.d.write("D.TIF", "d");
  }
  // Runs the picker; true when it ended before the script ran out.
  bool pick(std::string_view title = "Select Tif File") {
    screenkit::mouseReset(k.kit);  // the main screen's driver, the pointer hidden
    // Queued behind the test's own events, so something is still left when the picker ends on the
    // last of them. The return value below depends on this.
    k.rest(1);
    pickFile(k.frontEnd, target, title);
    return !k.console.script.events.empty();
  }
  const ScreenCopy& screen() const { return k.lastScreen; }
  // Which area the screen shows active: its box in the double style.
  std::string activeArea() const {
    // These are the top left corners of the three frames. The picker draws one of them double at a
    // time, so the first match settles it.
    if (screen().character(9, 5) == kDoubleTopLeft) return "files";
    if (screen().character(9, 59) == kDoubleTopLeft) return "directories";
    if (screen().character(5, 17) == kDoubleTopLeft) return "fileSpec";
    return "none";
  }
  KguiMachine k;
  std::string target;
};

// Checks the first screen cell by cell. No input is queued, so the picker draws everything and
// then waits in the file list.
TEST(FilePicker, TheDialogAndItsListings) {
  PickerRun p;
  p.pick();  // the script ends while the file list waits
  const ScreenCopy& s = p.screen();
  ASSERT_TRUE(s.taken);
  // The frame's bar on both sides of the bracketed title is included, to fix its exact place and
  // width.
  EXPECT_EQ(s.text(4, 31, 19), "\xCD[Select Tif File]\xCD");
  EXPECT_EQ(s.attribute(24, 5), 0x08);
  EXPECT_EQ(s.text(23, 37, 8), "<Cancel>");
  EXPECT_EQ(s.attribute(23, 37), 0x74);
  for (const auto& [row, column, label] : {std::tuple{6, 5, "FileSpec:"}, {8, 5, "File:"}, {8, 59, "Dirs/Drives:"}}) {
    EXPECT_EQ(s.text(row, column, static_cast<int>(std::string(label).size())), label);
    EXPECT_EQ(s.attribute(row, column), 0x71);
  }
  EXPECT_EQ(p.activeArea(), "files");
  EXPECT_EQ(s.character(5, 17), testing::kSingleTopLeft);
  EXPECT_EQ(s.text(9, 56, 2), "\x1E ");
  EXPECT_EQ(s.text(22, 56, 2), "\x1F ");
  EXPECT_EQ(s.character(9, 74), 191) << "no marks on the other list";
  EXPECT_EQ(s.text(6, 18, 3), "*.*");
  EXPECT_EQ(s.text(6, 35, 7), "C:\\*.* ");
  // Files in three columns of 12 rows, sorted; the long name under its alias.
  EXPECT_EQ(s.text(10, 8, 12), "B.TIF       ");
  // The first item is selected and has the highlight colours; the next one shows the plain dialog
  // colours.
  EXPECT_EQ(s.attribute(10, 8), 0x15);
  EXPECT_EQ(s.text(11, 8, 12), "IMG.TIF     ");
  EXPECT_EQ(s.attribute(11, 8), 0x70);
  EXPECT_EQ(s.text(12, 8, 12), "NOTE.TXT    ");
  EXPECT_EQ(s.text(13, 8, 12), "POS~W77M.TIF");
  EXPECT_EQ(s.text(14, 8, 12), std::string(12, ' '));
  // Folders, the parent entry and the drives, sorted by byte value.
  const char* directories[] = {"-OLD        ", "..          ", "ART         ", "[C]         ", "[D]         "};
  // By byte value "-" comes before ".", then the letters, then "[". This puts a folder ahead of
  // the parent entry, an order that later tests count on.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(s.text(10 + i, 61, 12), directories[i]) << i;
  // The row right under the five entries must be empty.
  EXPECT_EQ(s.text(15, 61, 12), std::string(12, ' '));

  // A title three characters longer starts two columns further left, at 29 instead of 31, so it
  // stays centred.
  PickerRun table;
  table.pick("Select Color Table");
  EXPECT_EQ(table.screen().text(4, 29, 22), "\xCD[Select Color Table]\xCD");
}

// Each case walks the dialog by a script and names the full target expected, with the item's
// padding to 12 characters. After a directory is entered the file list is active on item 1, so one
// more Enter chooses its first file.
TEST(FilePicker, ChoosingFilesAndWalkingDirectoriesAndDrives) {
  struct Case {
    const char* what;
    // Takes the machine as a parameter because each case is played on a new one, made in the loop
    // below.
    std::function<void(KguiMachine&)> script;
    std::string target;
  };
  const auto tab = [](KguiMachine& k) { k.key(kTab); };
  const auto down = [](KguiMachine& k, int n) {
    for (int i = 0; i < n; ++i) k.extended(scan::kDown);
  };
  // clang-format off
  const Case cases[] = {
      {"the first file", [](KguiMachine& k) { k.key(kEnter); }, "C:\\B.TIF       "},
      {"a long name by its alias", [&](KguiMachine& k) { down(k, 3); k.key(kEnter); }, "C:\\POS~W77M.TIF"},
      {"into a folder", [&](KguiMachine& k) { tab(k); down(k, 2); k.key(kEnter); k.key(kEnter); },
       "C:\\ART\\X.TIF       "},
      {"into a folder and back", [&](KguiMachine& k) {
         // The root's folders are -OLD, .. and ART, so two steps down reach ART.
         tab(k); down(k, 2); k.key(kEnter);  // ART
         // Inside ART there are no folders, which makes the parent the first entry.
         tab(k); k.key(kEnter);              // ..
         k.key(kEnter);
       }, "C:\\B.TIF       "},
      {"the parent at the root lists the root", [&](KguiMachine& k) { tab(k); down(k, 1); k.key(kEnter); k.key(kEnter); },
       "C:\\B.TIF       "},
      {"a folder that sorts before the parent", [&](KguiMachine& k) {
         tab(k); k.key(kEnter);  // -OLD
         k.key(kEnter);
       }, "C:\\-OLD\\Y.TIF       "},
      {"out of it by the parent", [&](KguiMachine& k) {
         tab(k); k.key(kEnter);             // -OLD
         tab(k); k.key(kEnter);             // .. comes first there
         // Back at the root the selection is 1 again; one step down is IMG.TIF.
         down(k, 1); k.key(kEnter);
       }, "C:\\IMG.TIF     "},
      {"another drive", [&](KguiMachine& k) { tab(k); down(k, 4); k.key(kEnter); k.key(kEnter); },
       "D:\\D.TIF       "},
      {"the selection carries over to the other list", [&](KguiMachine& k) {
         // Tab keeps the selection: file 3 becomes folder 3.
         down(k, 2); tab(k); k.key(kEnter);  // item 3 of the folders: ART
         k.key(kEnter);
       }, "C:\\ART\\X.TIF       "},
      {"a double click", [](KguiMachine& k) {
         k.rest(12);
         // Two presses on the same cell; row 11 is the second row of the list, IMG.TIF.
         k.click(11, 10);
         k.click(11, 10);
       }, "C:\\IMG.TIF     "},
      // The second press of a double click that opens a folder is let go
      // before the next click is read: held, it is no click in the new
      // listing (there it lay on [D]).
      {"a double click into a folder, the button held a while", [](KguiMachine& k) {
         k.rest(12);
         k.click(12, 65);  // ART
         k.mouseAt(12, 65, 1);
         // The button is reported down several more times, so that the new listing would meet it
         // if the picker did not wait for the release.
         for (int i = 0; i < 4; ++i) k.mouseAt(12, 65, 1);
         k.mouseAt(12, 65, 0);
         k.key(kEnter);
       }, "C:\\ART\\X.TIF       "},
      {"Escape cancels", [](KguiMachine& k) { k.key(kEscape); }, "None"},
      {"a click on <Cancel>", [](KguiMachine& k) { k.click(23, 40); }, "None"},
      {"<Cancel> from the folders", [&](KguiMachine& k) { tab(k); k.click(23, 44); }, "None"},
  };
  // clang-format on
  for (const auto& c : cases) {
    PickerRun p;
    c.script(p.k);
    EXPECT_TRUE(p.pick()) << c.what;
    EXPECT_EQ(p.target, c.target) << c.what;
  }
}

// The picker keeps its walk through directories to itself, but a chosen drive becomes the
// machine's current one.
TEST(FilePicker, ADriveChosenStaysCurrentAndNoDirectoryChanges) {
  PickerRun p;
  p.k.drives.setCurrentDirectory("\\ART");
  p.k.key(kTab);
  p.k.extended(scan::kDown);  // .. [C] [D] in ART
  p.k.extended(scan::kDown);
  p.k.key(kEnter);
  p.k.key(kEnter);
  EXPECT_TRUE(p.pick());
  EXPECT_EQ(p.target, "D:\\D.TIF       ");
  EXPECT_EQ(p.k.drives.currentDrive(), 'D');
  // C: keeps the directory set above, although the listing went to the root of D:.
  EXPECT_EQ(p.k.drives.currentDirectory('C'), "\\ART");

  // A second run shows where the dialog opens: in the current directory, with its path in the
  // pattern line. Its script is empty, so the result of pick() says nothing and is not checked.
  PickerRun inFolder;
  inFolder.k.drives.setCurrentDirectory("\\ART");
  inFolder.pick();
  EXPECT_EQ(inFolder.screen().text(6, 35, 11), "C:\\ART\\*.* ");
  EXPECT_EQ(inFolder.screen().text(10, 8, 12), "X.TIF       ");
}

// An empty checked text stands for a refusal. Either side of the point may itself be empty: ".TIF"
// and "A." both pass. In "A.B.C" the first point counts, and "B.C" is taken as the extension.
TEST(FilePicker, FileSpecsAreCheckedAndShortened) {
  struct Case {
    std::string typed, checked;
  };
  // clang-format off
  const Case cases[] = {
      {"*.*", "*.*"},           {"*.TIFF", "*.TIF"},        {"*.T*", "*.*"},          {"A.B*CDE", "A.*"},
      {"ABCDEFGH.TIF", "ABCDEFGH.TIF"},                      {"ABCDEFGHI.TIF", ""},    {"TIF", ""},
      {"", ""},                 {" *. TIF ", "*.TIF"},      {"A:B.TIF", ""},          {"A\\B.TIF", ""},
      {"A+B.TIF", ""},          {"A\"B.TIF", ""},           {"[A].TIF", ""},          {"A.TIF%", ""},
      {"?.TIF", "?.TIF"},       {".TIF", ".TIF"},           {"A.", "A."},             {"A.B.C", "A.B.C"},
      // a control character, such as the substitute of a character that
      // code page 437 lacks, cannot stand in a name
      {"\x1A*.TIF", ""},        {"*.T\tF", ""},
  };
  // clang-format on
  for (const auto& c : cases) EXPECT_EQ(checkedFileSpec(c.typed), c.checked) << c.typed;
}

// First a valid entry that is shortened, then a refused one followed by a valid one.
TEST(FilePicker, TheFileSpecFieldFiltersTheListing) {
  PickerRun p;
  p.k.key(kTab);
  p.k.key(kTab);  // the folders, then the file specification field
  // The field opens with "*.*" in it. Alt+C goes before the typing so that the typed text stands
  // alone.
  p.k.extended(scan::kAltC);
  // The second X is beyond three extension characters. It was visible while typing, so the check
  // of all 13 columns below proves that it is wiped.
  p.k.keys("*.TXTX\r");
  p.pick();
  EXPECT_EQ(p.screen().text(6, 18, 13), "*.TXT        ");
  EXPECT_EQ(p.screen().text(10, 8, 12), "NOTE.TXT    ");
  EXPECT_EQ(p.screen().text(11, 8, 12), std::string(12, ' '));
  EXPECT_EQ(p.activeArea(), "files");

  PickerRun invalid;
  ScreenCopy message;
  // The message is gone by the end of the run, so the hook looks at the screen while the picker
  // waits and keeps the first copy that shows it.
  invalid.k.console.onPump = [&] {
    const auto now = invalid.k.copyScreen();
    if (!message.taken && now.text(8, 18, 16) == "Invalid Filespec") message = now;
    // With one event left both entries have been typed, so this copy has the final listing for the
    // checks below.
    if (invalid.k.console.script.events.size() == 1) invalid.k.lastScreen = now;
  };
  invalid.k.click(6, 20);  // into the field
  invalid.k.extended(scan::kAltC);
  invalid.k.keys("ABCDEFGHI.TIF\r");  // nine before the point: refused, the field stays
  // No Alt+C is needed here: the refusal has emptied the field.
  invalid.k.keys("*.TIF\r");
  invalid.pick();
  ASSERT_TRUE(message.taken);
  // The field's frame is still the double one while the message shows, so the picker did not move
  // on.
  EXPECT_EQ(message.character(5, 17), kDoubleTopLeft);
  EXPECT_EQ(message.text(6, 18, 13), std::string(13, ' ')) << "the field starts again empty";
  EXPECT_EQ(invalid.screen().text(8, 18, 16), std::string(16, ' '));
  // Three names match *.TIF and fill rows 10 to 12, which leaves row 13 blank.
  EXPECT_EQ(invalid.screen().text(13, 8, 12), std::string(12, ' ')) << "NOTE.TXT is no longer listed";
  EXPECT_EQ(invalid.screen().text(12, 8, 12), "POS~W77M.TIF");
}

// Starts from a real path instead of "None", to show that Enter on the blank item leaves an
// earlier choice intact: choose() returns before it writes the target.
TEST(FilePicker, TheBlankItemOfAnEmptyListingIsNoChoice) {
  PickerRun p("C:\\OLD.TIF");
  p.k.key(kTab);
  p.k.key(kTab);
  p.k.extended(scan::kAltC);
  p.k.keys("*.XYZ\r");
  p.k.key(kEnter);  // on the blank item: nothing
  p.k.key(kEscape);
  EXPECT_TRUE(p.pick());
  EXPECT_EQ(p.target, "C:\\OLD.TIF");
}

// The size is checked under one title alone. Three runs cover a refusal followed by a choice, a
// refusal followed by a cancel, and the other title.
TEST(FilePicker, AColourTableMustHold2048Bytes) {
  PickerRun p;
  p.k.c.write("BAD.TBL", std::string(100, 'b'));
  p.k.c.write("GOOD.TBL", std::string(2048, 'g'));
  ScreenCopy message;
  // The message box closes on the next key, so it is copied while it is on the screen.
  p.k.console.onPump = [&] {
    const auto now = p.k.copyScreen();
    if (!message.taken && now.text(13, 30, 18) == "Invalid ColorTable") message = now;
  };
  p.k.key(kEnter);  // B.TIF comes first: no table
  p.k.key('x');     // takes the message away; the file list goes on
  // The refusal left the selection on item 1, so two steps down reach item 3.
  p.k.extended(scan::kDown);
  p.k.extended(scan::kDown);  // B.TIF, BAD.TBL, GOOD.TBL
  p.k.key(kEnter);
  EXPECT_TRUE(p.pick("Select Color Table"));
  ASSERT_TRUE(message.taken);
  EXPECT_EQ(message.attribute(13, 30), 0x71);
  EXPECT_EQ(message.text(14, 26, 28), "Press any key to Continue...");
  // The corners of the box: the same row and column pairs that the picker passes for it.
  EXPECT_EQ(message.character(12, 24), 201);
  EXPECT_EQ(message.character(15, 55), 188);
  EXPECT_EQ(p.target, "C:\\GOOD.TBL    ");

  PickerRun rejected;
  rejected.k.c.write("BAD.TBL", std::string(100, 'b'));
  rejected.k.extended(scan::kDown);
  rejected.k.key(kEnter);
  rejected.k.key('x');
  rejected.k.key(kEscape);
  EXPECT_TRUE(rejected.pick("Select Color Table"));
  // Not "None": the refused path had already replaced the start value before it was emptied.
  EXPECT_EQ(rejected.target, "") << "a rejected table stays rejected when the dialog is cancelled";

  PickerRun anySize;  // the TIFF picker has no size check
  anySize.k.key(kEnter);
  anySize.pick("Select Tif File");
  EXPECT_EQ(anySize.target, "C:\\B.TIF       ");
}

// The folder has 40 files, so a column of 12 puts the top at 1, 13, 25 or 37. Paging moves the
// selection to the top as well, so the Enter after the clicks reveals which item that is.
TEST(FilePicker, PagingByClicksOnTheListsBorders) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> clicks;
    // The name without its extension; the check adds ".TIF" and five blanks to make 12 characters.
    std::string chosen;
  };
  const Case cases[] = {
      {"down a column", {{22, 20}}, "F13"},
      {"down two", {{22, 20}, {22, 57}}, "F25"},
      {"down to the last column", {{22, 20}, {22, 20}, {22, 20}}, "F37"},
      {"from the last column back to the first", {{22, 20}, {22, 20}, {22, 20}, {22, 20}}, "F01"},
      {"up again", {{22, 20}, {22, 20}, {8, 40}}, "F13"},
      {"up from the first page stays", {{3, 40}}, "F01"},
      {"up from the second to the first", {{22, 5}, {9, 70}}, "F01"},
  };
  for (const auto& c : cases) {
    PickerRun p;
    for (int i = 1; i <= 40; ++i) {
      char name[16];
      // Two digits for each number, so that sorting by bytes is also sorting by number: F02 comes
      // before F10.
      std::snprintf(name, sizeof name, "PAGE/F%02d.TIF", i);
      p.k.c.write(name, "");
    }
    p.k.drives.setCurrentDirectory("\\PAGE");
    // Above the lists only the row counts: the click at (9, 70) lies over the directories and
    // still pages the files back from 13 to 1.
    for (const auto& [row, column] : c.clicks) p.k.click(row, column);
    p.k.key(kEnter);
    EXPECT_TRUE(p.pick()) << c.what;
    EXPECT_EQ(p.target, "C:\\PAGE\\" + c.chosen + ".TIF     ") << c.what;
  }
}

// Each case makes one click and then lets the script end, so the active frame on the last screen
// tells where the picker went.
TEST(FilePicker, ClicksOutsideTheItemsMoveBetweenTheAreas) {
  struct Case {
    bool fromDirectories;
    int row, column;
    // The values 1, 2 and 4 stand for three different buttons; each of them must count as a click.
    uint16_t buttons;
    std::string area;  // "cancel" when the dialog ended
  };
  // clang-format off
  const Case cases[] = {
      {false, 6, 20, 1, "fileSpec"}, {false, 6, 40, 1, "files"},       {false, 15, 21, 1, "files"},
      {false, 15, 58, 1, "directories"},  {false, 15, 70, 1, "directories"}, {false, 22, 60, 1, "files"},
      {false, 23, 40, 1, "cancel"},       {false, 23, 10, 1, "directories"}, {false, 24, 40, 1, "directories"},
      {false, 25, 1, 1, "directories"},   {false, 11, 10, 2, "files"},       {false, 2, 2, 4, "files"},
      {true, 6, 32, 1, "fileSpec"},  {true, 6, 33, 1, "directories"},   {true, 15, 21, 1, "files"},
      {true, 15, 58, 1, "directories"},   {true, 22, 65, 1, "directories"},  {true, 22, 40, 1, "directories"},
      {true, 23, 37, 1, "cancel"},        {true, 23, 10, 1, "fileSpec"}, {true, 23, 45, 1, "fileSpec"},
      {true, 24, 40, 1, "directories"},   {true, 12, 65, 2, "directories"},
  };
  // clang-format on
  for (const auto& c : cases) {
    PickerRun p;
    if (c.fromDirectories) p.k.key(kTab);
    // A press and its release at the same cell make up the click.
    p.k.mouseAt(c.row, c.column, c.buttons);
    p.k.mouseAt(c.row, c.column, 0);
    // With the click as the whole script, an early end can come from <Cancel> alone.
    const bool ended = p.pick();
    const std::string area = ended ? "cancel" : p.activeArea();
    EXPECT_EQ(area, c.area) << (c.fromDirectories ? "directories " : "files ") << c.row << "," << c.column;
    // Holds for each case: a single click moves or cancels but does not choose.
    EXPECT_EQ(p.target, "None");
  }
}

// Calls the click rule directly. This tells a page back on the first page from simply staying,
// which look alike on the screen. The cells lie on both sides of each border, such as columns 44
// and 45 around the end of <Cancel>.
TEST(FilePicker, EachCellOfAClickHasItsAction) {
  using enum PickerArea;
  const auto goTo = [](PickerArea area) { return PickerClick{PickerClick::kGoTo, area}; };
  const PickerClick back{PickerClick::kPageBack, kFiles}, on{PickerClick::kPageOn, kFiles};
  // Paging and cancelling also report the area they came from, so each list needs its own expected
  // value.
  const PickerClick backDirs{PickerClick::kPageBack, kDirectories}, onDirs{PickerClick::kPageOn, kDirectories};
  const PickerClick cancel{PickerClick::kCancel, kFiles}, cancelDirs{PickerClick::kCancel, kDirectories};
  struct Case {
    PickerArea from;
    int16_t row, column;
    PickerClick click;
  };
  // clang-format off
  const Case cases[] = {
      // The file specification's box, and beside it.
      {kFiles, 5, 17, goTo(kFileSpec)}, {kFiles, 7, 32, goTo(kFileSpec)}, {kFiles, 6, 33, goTo(kFiles)},
      {kDirectories, 6, 16, goTo(kDirectories)},
      // Above the lists: the list worked in pages back.
      {kFiles, 1, 1, back}, {kFiles, 4, 70, back}, {kFiles, 8, 30, back}, {kFiles, 9, 60, back},
      {kDirectories, 9, 10, backDirs},
      // Inside the lists: the column decides.
      {kFiles, 10, 5, goTo(kFiles)}, {kFiles, 21, 57, goTo(kFiles)}, {kFiles, 15, 58, goTo(kDirectories)},
      {kDirectories, 15, 4, goTo(kDirectories)}, {kDirectories, 15, 20, goTo(kFiles)},
      // The bottom border of the list worked in pages on.
      {kFiles, 22, 5, on}, {kFiles, 22, 57, on}, {kFiles, 22, 60, goTo(kFiles)},
      {kDirectories, 22, 60, onDirs}, {kDirectories, 22, 74, onDirs}, {kDirectories, 22, 59, goTo(kDirectories)},
      // <Cancel>, and the rest of the footer row.
      {kFiles, 23, 37, cancel}, {kFiles, 23, 44, cancel}, {kFiles, 23, 45, goTo(kDirectories)},
      {kDirectories, 23, 40, cancelDirs}, {kDirectories, 23, 36, goTo(kFileSpec)},
      // Below the dialog.
      {kFiles, 24, 40, goTo(kDirectories)}, {kDirectories, 25, 80, goTo(kDirectories)},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_TRUE(pickerClick(c.from, c.row, c.column) == c.click)
        << (c.from == kFiles ? "files " : "directories ") << c.row << "," << c.column;
  }
}

// A selection beyond the end of the other list must not be used as an index there.
TEST(FilePicker, ALongerSelectionStartsTheShorterListAgain) {
  PickerRun p;
  // The numbers run from 11 to 30, all with two digits, so the names sort in numeric order.
  for (int i = 1; i <= 20; ++i) p.k.c.write("MANY/M" + std::to_string(10 + i) + ".TIF", "");
  p.k.drives.setCurrentDirectory("\\MANY");
  // One column to the right is 12 items on, from 1 to 13. The folder list has three entries, so 13
  // is too large there and falls back to 1.
  p.k.extended(scan::kRight);  // item 13
  p.k.key(kTab);               // the folders: .., [C], [D]
  p.k.key(kEnter);             // selection 1 again: the parent
  // Now in the root's listing, where item 1 is B.TIF.
  p.k.key(kEnter);
  EXPECT_TRUE(p.pick());
  EXPECT_EQ(p.target, "C:\\B.TIF       ");
}

}  // namespace
}  // namespace frontend

namespace frontend {
namespace {

TEST(FilePicker, HomeEndAndPagesKeepTheSelectionInSight) {
  using P = ListPosition;
  const int16_t home = -scan::kHome, end = -scan::kEnd, pgUp = -scan::kPgUp, pgDn = -scan::kPgDn;
  struct Case {
    int16_t code;
    P at;
    int16_t count, columns;
    std::optional<P> to;
  } cases[] = {
      // clang-format off
      // 70 files in 12 rows and 3 columns (36 to a page): the last page's top is 37.
      {home, {40, 25}, 70, 3, P{1, 1}},     {end,  {1, 1},   70, 3, P{70, 37}},
      {pgDn, {5, 1},   70, 3, P{41, 37}},   {pgDn, {41, 37}, 70, 3, P{70, 37}},
      {pgUp, {70, 37}, 70, 3, P{34, 1}},    {pgUp, {20, 13}, 70, 3, P{1, 1}},
      {end,  {1, 1},   20, 3, P{20, 1}},    // all on one page
      // The one-column folder list: 12 a page.
      {end,  {1, 1},   30, 1, P{30, 25}},   {pgDn, {3, 1},   30, 1, P{15, 13}},
      {pgUp, {30, 25}, 30, 1, P{18, 13}},
      // Other codes are no move.
      {13,   {5, 1},   70, 3, std::nullopt}, {-scan::kDown, {5, 1}, 70, 3, std::nullopt},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pagedPosition(c.code, c.at, c.count, 12, c.columns), c.to)
        << c.code << " from " << c.at.selection << "/" << c.at.top;
  }
  const std::vector<std::string> items = {"B.TIF       ", "IMG.TIF     ", "IMG2.TIF    ", "POS~W77M.TIF"};
  EXPECT_EQ(typedItem(items, "i", 1), 2);
  EXPECT_EQ(typedItem(items, "IMG2", 1), 3);
  EXPECT_EQ(typedItem(items, "pos~", 1), 4);
  EXPECT_EQ(typedItem(items, "Z", 3), 3);  // none begins so: the selection stays
}

// In a folder of 70 files: the keys that move far, type-ahead, the wheel,
// and the host name of the highlighted file in the message band.
TEST(FilePicker, AFolderOfSeventyFiles) {
  const auto run = [](const std::function<void(KguiMachine&)>& script) {
    PickerRun p;
    for (int i = 1; i <= 70; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%02d.TIF", i);
      p.k.c.write(name, "f");
    }
    p.k.c.write("THE END.tif", "t");  // THE~xxxx.TIF, after the F files
    script(p.k);
    p.k.key(kEnter);
    p.pick();
    return p.target;
  };
  // Sorted: B, F01..F70, IMG, NOTE, POS~W77M, THE~... (75 items).
  EXPECT_EQ(run([](KguiMachine& k) { k.extended(scan::kEnd); }).substr(0, 7), "C:\\THE~");
  EXPECT_EQ(run([](KguiMachine& k) {
              k.extended(scan::kEnd);
              k.extended(scan::kHome);
            }),
            "C:\\B.TIF       ");
  EXPECT_EQ(run([](KguiMachine& k) { k.extended(scan::kPgDn); }), "C:\\F36.TIF     ");
  EXPECT_EQ(run([](KguiMachine& k) {
              k.keys("f4");
              k.keys("2");
            }),
            "C:\\F42.TIF     ");
  EXPECT_EQ(run([](KguiMachine& k) { k.keys("n"); }), "C:\\NOTE.TXT    ");
  EXPECT_EQ(run([](KguiMachine& k) { k.keys("x"); }), "C:\\B.TIF       ");  // no name begins so
  EXPECT_EQ(run([](KguiMachine& k) {
              k.rest(1);
              k.console.script.mouseAt(8, 8, 0, 2);  // two notches down: two columns on
            }),
            "C:\\F24.TIF     ");

  PickerRun p;
  p.k.keys("p");
  p.k.rest(2);
  p.pick();  // the script ends with POS~W77M.TIF highlighted
  EXPECT_EQ(p.screen().text(1, 2, 16), "poster print.tif");
  EXPECT_EQ(p.screen().attribute(1, 2), kBand);
}

}  // namespace
}  // namespace frontend
