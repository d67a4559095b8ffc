#include "frontend/file_picker.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/dos_text.h"
#include "platform/pc/keyboard.h"
#include "screenkit/dos_queries.h"
#include "screenkit/line_editor.h"
#include "screenkit/mouse.h"
#include "screenkit/pick_list.h"
#include "screenkit/strings.h"
#include "screenkit/video.h"

namespace frontend {

using namespace screenkit;

namespace {

using platform::key::kEnter, platform::key::kEscape, platform::key::kTab;
constexpr int32_t kColorTableSize = 2048;
constexpr int16_t kListRows = 12;
const std::string kBlankItem(12, ' ');
const std::string kParentEntry = "..          ";
constexpr std::string_view kForbidden = "/,][:\\+=()!#%^<>\"";
constexpr uint8_t kAnyEntry = 0x37;       // files, hidden and system ones, folders
constexpr uint32_t kTypeAheadTicks = 18;  // about a second

bool isClick(int16_t code) { return code == kLeftClick || code == kRightClick || code == kMiddleClick; }
bool between(int16_t value, int16_t low, int16_t high) { return value >= low && value <= high; }

// The list routines count in int16_t, so a longer list is cut off at 32767 instead of wrapping to
// a negative count.
int16_t countOf(const std::vector<std::string>& list) {
  return static_cast<int16_t>(std::min<size_t>(list.size(), INT16_MAX));
}

// Takes the padding off a list item: "ART         " becomes "ART". Text of blanks alone gives "",
// since no last non-blank is found.
std::string withoutTrailingBlanks(const std::string& text) {
  const size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// One column of 12 names back; to the first page from the first two.
void pageBack(int16_t& top) { top = top <= kListRows ? int16_t{1} : static_cast<int16_t>(top - kListRows); }
// One column of 12 names on; past the last item back to the first.
void pageOn(int16_t& top, int16_t count) {
  // A top at or beyond the last item stays, which covers a list of one. With 40 items the top goes
  // 1, 13, 25, 37, and then 49 exceeds the count and becomes 1.
  if (top >= count) return;
  top = static_cast<int16_t>(top + kListRows);
  if (top > count) top = 1;
}

class Picker {
 public:
  Picker(FrontEnd& frontEnd, std::string& target, std::string_view title)
      : frontEnd_(frontEnd),
        kit_(frontEnd.kit),
        machine_(frontEnd.machine()),
        target_(target),
        title_(title),
        colorTable_(title == "Select Color Table") {}

  void run() {
    for (char letter = 'A'; letter <= 'Z'; ++letter)
      if (driveIsValid(machine_, std::string(1, letter)) != 0) driveLetters_ += letter;
    drawDialog(kit_, title_);
    writeAt(kit_, 23, 37, "<Cancel>", kRedText);
    drawAreas(Area::kFiles);
    listingPath_ = currentDirectory(machine_, "");
    if (listingPath_ == "\\") listingPath_.clear();
    rebuild();
    for (Area area = Area::kFiles; area != Area::kDone;) {
      switch (area) {
        case Area::kFiles:
        case Area::kDirectories: area = inList(area); break;
        case Area::kFileSpec: area = inFileSpec(); break;
        case Area::kDone: break;
      }
    }
  }

 private:
  // Where the user works next; kDone ends the dialog (a choice or a cancel).
  enum class Area { kFiles, kDirectories, kFileSpec, kDone };

  // Draws all three frames each time, so the area just left returns to the single style and its
  // border covers the old scroll marks.
  void drawAreas(Area active) {
    const auto style = [active](Area area) -> int16_t { return active == area ? 2 : 1; };
    writeAt(kit_, 6, 5, "FileSpec:", kBlueText);
    drawFrame(kit_, {5, 17, 7, 32}, style(Area::kFileSpec), kDialog);
    writeAt(kit_, 8, 5, "File:", kBlueText);
    drawFrame(kit_, {9, 5, 22, 57}, style(Area::kFiles), kDialog);
    writeAt(kit_, 8, 59, "Dirs/Drives:", kBlueText);
    drawFrame(kit_, {9, 59, 22, 74}, style(Area::kDirectories), kDialog);
    // Scroll marks on the active list's border; the blank covers the corner.
    const int16_t markColumn = active == Area::kFiles ? 56 : active == Area::kDirectories ? 73 : 0;
    // Column 0 means that the file specification field is active, which has no list to scroll.
    if (markColumn != 0) {
      writeAt(kit_, 9, markColumn, "\x1E ", kDialog);
      writeAt(kit_, 22, markColumn, "\x1F ", kDialog);
    }
  }

  std::string listingPrefix() const { return std::string(1, drive_) + ":" + listingPath_; }

  // The listings of the listing directory read again.
  void rebuild() {
    selection_ = fileTop_ = directoryTop_ = 1;
    drive_ = static_cast<char>(currentDriveLetter(machine_));
    const std::string listing = listingPrefix() + "\\*.*";
    writeAt(kit_, 6, 35, std::string(30, ' '), kDialog);
    writeAt(kit_, 6, 35, listing, kDialog);

    std::vector<std::string> names(static_cast<size_t>(countSubdirectories(machine_, listing)) + 1, kBlankItem);
    names.front() = listing;
    readDirectoryNames(machine_, names);
    directories_.assign(names.begin() + 1, names.end());
    directories_.push_back(kParentEntry);
    for (const char letter : driveLetters_) directories_.push_back("[" + std::string(1, letter) + "]         ");
    sortStrings(directories_, 0, countOf(directories_), 0);
    writeAt(kit_, 6, 18, fileSpec_, kDialog);
    for (size_t i = 0; i < std::min<size_t>(directories_.size(), kListRows); ++i)
      writeAt(kit_, static_cast<int16_t>(10 + i), 61, directories_[i], kDialog);

    const std::string files = listingPrefix() + "\\" + fileSpec_;
    const int16_t m = std::max<int16_t>(countFiles(machine_, files), 1);
    names.assign(static_cast<size_t>(m) + 1, kBlankItem);
    names.front() = files;
    readFileNames(machine_, names);
    files_.assign(names.begin() + 1, names.end());
    sortStrings(files_, 0, countOf(files_), 0);

    // The host names behind the DOS names, for the message band.
    hostNames_.clear();
    for (const auto& entry : machine_.drives().find(listing, kAnyEntry)) hostNames_[entry.name] = entry.hostName;
  }

  // The message band: the host name of the highlighted file or folder
  // ("poster print.tif" for POS~W77M.TIF), nothing for the parent entry, a
  // drive or the blank item of an empty listing.
  void showHostName(const std::vector<std::string>& items, int16_t selection) {
    const std::string name = selection >= 1 && static_cast<size_t>(selection) <= items.size()
                                 ? withoutTrailingBlanks(items[static_cast<size_t>(selection - 1)])
                                 : std::string();
    const auto host = hostNames_.find(name);
    showInBand(frontEnd_, host == hostNames_.end() || name == ".." ? std::string() : host->second);
  }

  // Letters and digits typed in the file list find the file they begin;
  // those typed within a second of each other make one beginning.
  void typeAhead(char typed) {
    const uint32_t now = machine_.ticks();
    if (now - lastTyped_ > kTypeAheadTicks) typed_.clear();
    lastTyped_ = now;
    typed_ += typed;
    int16_t found = typedItem(files_, typed_, 0);
    if (found == 0) {
      typed_ = std::string(1, typed);  // no name begins so: this letter alone
      found = typedItem(files_, typed_, 0);
    }
    if (found == 0) return;
    selection_ = found;
    fileTop_ = inSight({selection_, fileTop_}, kListRows, 3).top;
  }

  // The file list and the directory list, worked in the same way; the
  // directory list is cleared first, and a key that leaves it sets the
  // selection back to 1.
  Area inList(Area area) {
    const bool files = area == Area::kFiles;
    std::vector<std::string>& items = files ? files_ : directories_;
    int16_t& top = files ? fileTop_ : directoryTop_;
    drawAreas(area);
    if (!files) clearArea(kit_, {10, 60, 21, 73}, kDialog);
    const int16_t count = countOf(items);
    if (selection_ == 0) selection_ = 1;
    if (selection_ > count) selection_ = top = 1;
    mouseShow(kit_);
    PickListState list{selection_, top};
    const PickListLook look = files ? PickListLook{10, 8, kListRows, 3, 5, kDialog, kHighlight}
                                    : PickListLook{10, 61, kListRows, 1, 1, kDialog, kHighlight};
    pickList(kit_, items, count, look, list, [&](int16_t shown) { showHostName(items, shown); });
    selection_ = list.selection;
    top = list.top;
    mouseHide(kit_);
    // Home, End, PgUp and PgDn move in the list; letters find a file.
    if (const auto moved = pagedPosition(list.code, {selection_, top}, count, kListRows, look.columns)) {
      selection_ = moved->selection;
      top = moved->top;
      return area;
    }
    if (files && list.code > 32 && list.code < 127 && std::isalnum(list.code)) {
      typeAhead(static_cast<char>(list.code));
      return area;
    }
    if (list.code == kDoubleClick) awaitRelease();
    const std::string& item = items[static_cast<size_t>(selection_ - 1)];
    if (list.code == kEnter || list.code == kDoubleClick) return files ? choose(item) : enterDirectory(item);
    if (list.code == kTab) {
      const Area next = files ? Area::kDirectories : Area::kFileSpec;
      drawAreas(next);
      if (!files) selection_ = 1;
      return next;
    }
    if (list.code == kEscape) return Area::kDone;
    if (!isClick(list.code)) {
      if (!files) selection_ = 1;
      return Area::kFiles;
    }
    return onClick(files ? PickerArea::kFiles : PickerArea::kDirectories, list.row, list.column, top, count);
  }

  // A double click ends on its second press, the button still down: what
  // comes next (a new listing, the main screen) reads clicks only once it
  // is let go, so that the press is not taken for a click there.
  void awaitRelease() {
    while (mouseState(kit_).buttons != 0 && !machine_.console().inputAtEnd()) machine_.idle();
  }

  Area choose(const std::string& item) {
    if (item == kBlankItem) return Area::kFiles;  // an empty listing offers nothing
    target_ = listingPrefix() + "\\" + item;
    if (colorTable_ && platform::firstFileSize(machine_, target_) != kColorTableSize) {
      showMessageBox(frontEnd_, {12, 24, 15, 55}, "Invalid ColorTable");
      target_.clear();
    }
    return target_.empty() ? Area::kFiles : Area::kDone;
  }

  // A directory chosen in the list: its rows blanked, then it becomes the
  // listing directory.
  Area enterDirectory(std::string item) {
    for (size_t i = 0; i < std::min<size_t>(directories_.size(), kListRows); ++i)
      writeAt(kit_, static_cast<int16_t>(10 + i), 61, kBlankItem, kDialog);
    enter(item);
    rebuild();
    return Area::kFiles;
  }

  // A click that ended a list: the area it leads to, after paging the list.
  Area onClick(PickerArea from, int16_t row, int16_t column, int16_t& top, int16_t count) {
    const PickerClick click = pickerClick(from, row, column);
    switch (click.action) {
      case PickerClick::kCancel: return Area::kDone;
      case PickerClick::kPageBack:
      case PickerClick::kPageOn:
        pause(frontEnd_, kListPause);
        if (click.action == PickerClick::kPageBack) pageBack(top);
        else pageOn(top, count);
        selection_ = top;
        break;
      case PickerClick::kGoTo: break;
    }
    return areaOf(click.area);
  }

  static Area areaOf(PickerArea area) {
    switch (area) {
      case PickerArea::kFiles: return Area::kFiles;
      case PickerArea::kDirectories: return Area::kDirectories;
      case PickerArea::kFileSpec: return Area::kFileSpec;
    }
    return Area::kFiles;
  }

  // The parent entry, a drive or a subdirectory becomes the listing directory.
  void enter(const std::string& item) {
    if (item == kParentEntry) {
      if (!listingPath_.empty())
        listingPath_.resize(static_cast<size_t>(platform::findLastPattern(-1, listingPath_, "\\") - 1));
    } else if (item.find('[') != std::string::npos) {
      changeDrive(frontEnd_, item[item.find('[') + 1]);
      listingPath_.clear();
    } else {
      listingPath_ += "\\" + withoutTrailingBlanks(item);
    }
  }

  Area inFileSpec() {
    for (;;) {
      drawAreas(Area::kFileSpec);
      std::string text = fileSpec_;
      // Pads the text to the width of the field: 12 characters for a full name and one blank.
      text.resize(13, ' ');
      mouseShow(kit_);
      FieldEdit field;
      editFieldWithMouse(kit_, text, {6, 18, kDialog, kBlueText}, field);
      const int16_t code = field.code;
      mouseHide(kit_);
      // Nothing more can be typed: the dialog is cancelled.
      if (code == kEscape && machine_.keyboard().count() == 0 && machine_.console().inputAtEnd()) return Area::kDone;
      // A refused entry leaves fileSpec_ empty, so the next round opens an empty field. The loop
      // ends with a valid specification, which rebuild() relies on.
      fileSpec_ = checkedFileSpec(text);
      if (!fileSpec_.empty()) break;
      writeAt(kit_, 8, 18, "Invalid Filespec", kDialog);
    }
    // Sixteen blanks, the length of "Invalid Filespec", remove the message of an earlier round.
    writeAt(kit_, 8, 18, std::string(16, ' '), kDialog);
    drawAreas(Area::kFiles);
    // The whole field, so that no typed character stays beside a shorter
    // fileSpec.
    writeAt(kit_, 6, 18, std::string(13, ' '), kDialog);
    rebuild();
    return Area::kFiles;
  }

  FrontEnd& frontEnd_;
  Toolkit& kit_;
  platform::Machine& machine_;
  std::string& target_;
  std::string title_;
  bool colorTable_;
  std::string driveLetters_;
  char drive_ = 'C';
  std::string listingPath_;  // "" for the root, else "\ART\PLOTS"
  std::string fileSpec_ = "*.*";
  std::vector<std::string> directories_, files_;
  std::map<std::string, std::string> hostNames_;  // DOS name: host name, in the listing folder
  std::string typed_;                             // the beginning typed so far
  uint32_t lastTyped_ = 0;                        // the tick of its last letter
  // Positions count from 1, so an item's index is the selection minus 1.
  int16_t selection_ = 1, fileTop_ = 1, directoryTop_ = 1;
};

}  // namespace

namespace {

// The top of the column that holds an item (the pick list's form).
int16_t columnTop(int16_t item, int16_t rows) { return static_cast<int16_t>(1 + (item - 1) / rows * rows); }

}  // namespace

ListPosition inSight(ListPosition at, int16_t rows, int16_t columns) {
  const int page = rows * columns;
  at.top = columnTop(std::max<int16_t>(at.top, 1), rows);
  if (at.selection < at.top) at.top = columnTop(at.selection, rows);
  if (at.selection >= at.top + page)
    at.top = static_cast<int16_t>(std::max(1, columnTop(at.selection, rows) - (columns - 1) * rows));
  return at;
}

std::optional<ListPosition> pagedPosition(int16_t code, ListPosition at, int16_t count, int16_t rows, int16_t columns) {
  if (count < 1 || rows < 1 || columns < 1) return std::nullopt;
  const int page = rows * columns;
  // The top of the last page: the last item's column as its last one.
  const int lastTop = std::max(1, columnTop(count, rows) - (columns - 1) * rows);
  ListPosition to = at;
  switch (-code) {
    case platform::scan::kHome: to = {1, 1}; break;
    case platform::scan::kEnd: to = {count, static_cast<int16_t>(lastTop)}; break;
    case platform::scan::kPgUp:
      to.selection = static_cast<int16_t>(std::max(1, at.selection - page));
      to.top = static_cast<int16_t>(std::max(1, at.top - page));
      break;
    case platform::scan::kPgDn:
      to.selection = static_cast<int16_t>(std::min<int>(count, at.selection + page));
      to.top = static_cast<int16_t>(std::min(lastTop, at.top + page));
      break;
    default: return std::nullopt;
  }
  return inSight(to, rows, columns);
}

int16_t typedItem(const std::vector<std::string>& items, std::string_view typed, int16_t selection) {
  if (typed.empty()) return selection;
  const std::string wanted = platform::upperCase(typed);
  for (size_t i = 0; i < items.size() && i < static_cast<size_t>(INT16_MAX); ++i)
    if (platform::upperCase(items[i]).starts_with(wanted)) return static_cast<int16_t>(i + 1);
  return selection;
}

// The rows are tested in an order that later tests rely on: by the time row <= 21 is asked, rows
// up to 9 are gone and 10 to 21 remain.
PickerClick pickerClick(PickerArea from, int16_t row, int16_t column) {
  using enum PickerArea;
  const bool fromFiles = from == kFiles;
  const auto goTo = [](PickerArea area) { return PickerClick{PickerClick::kGoTo, area}; };
  // The file specification's box.
  if (between(row, 5, 7)) return goTo(between(column, 17, 32) ? kFileSpec : from);
  // Above a list: one column back.
  if (row <= 4 || row == 8 || row == 9) return {PickerClick::kPageBack, from};
  // The lists: the file list's columns, the directory list beside it.
  if (row <= 21) return goTo(between(column, 5, 57) ? kFiles : kDirectories);
  // The bottom border of the list worked in: one column on.
  if (row == 22) {
    const bool onList = fromFiles ? between(column, 5, 57) : between(column, 60, 74);
    return onList ? PickerClick{PickerClick::kPageOn, from} : goTo(from);
  }
  if (row == 23) {
    // The eight columns that "<Cancel>" covers, 37 to 44.
    if (between(column, 37, 44)) return {PickerClick::kCancel, from};
    return goTo(fromFiles ? kDirectories : kFileSpec);
  }
  return goTo(kDirectories);
}

std::string checkedFileSpec(std::string_view typed) {
  const std::string text = removeUnquotedBlanks(typed);
  const size_t point = text.find('.');
  // The count must be tested too: without a point, find() gives npos, and npos + 1 wraps to 0,
  // which passes the length test. "ABCDEFGH.TIF" has its point at index 8, and 9 > 9 is false; one
  // letter more is refused.
  if (countPattern(text, ".") == 0 || point + 1 > 9) return "";
  if (countCharsInSet(text, kForbidden) > 0) return "";
  // Nor can a control character stand in a name (the substitute of a
  // character that code page 437 lacks is one).
  if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; })) return "";
  // Cut before the test for "*": "B*CDE" becomes "B*C" and then "*", while a "*" after the third
  // character is simply dropped. With the point last, the extension is empty.
  std::string extension = text.substr(point + 1, 3);
  if (extension.find('*') != std::string::npos) extension = "*";
  return text.substr(0, point + 1) + extension;
}

void pickFile(FrontEnd& frontEnd, std::string& target, std::string_view title) {
  Picker(frontEnd, target, title).run();
  showInBand(frontEnd, "");  // the names were the picker's
}

}  // namespace frontend
