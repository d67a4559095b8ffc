/*
 * Draws the converter's text-and-graphics screen on the run's canvas and keeps it current while
 * lines are printed. Fixed labels go out through item, while changing values and messages go
 * through readout, which remembers in shown_ what stands at each place and draws only from the
 * first difference on. drawImageData clears the canvas but not shown_, so it belongs before the
 * other drawing calls and before the first read-out. During the job showProgress takes the line
 * count, and showTimeRemaining doubles as the check for Escape, its result telling the caller to
 * stop.
 */
#include "converter/driver/status_screen.h"

#include <algorithm>
#include <cmath>

#include "converter/driver/messages.h"
#include "converter/driver/processing_log.h"
#include "converter/printer/printer_family.h"
#include "helpers/number_text.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/dos_text.h"

namespace driver {
namespace {

// Divides by a fixed 300 dots per inch, whatever resolution the options hold. The picture gives
// five characters, so 150 dots become " 0.50".
std::string inches(int32_t dots) {
  return helpers::formatPicture(helpers::numberText(static_cast<float>(dots) / 300.0f), "##.##");
}

int roundPixel(float value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

void StatusScreen::item(int row, int column, const std::string& text) {
  run_.canvas.setTextColor(kTextColor);
  run_.canvas.locate(row, column);
  run_.canvas.print(text);
}

// The first call for a place finds an empty entry and draws the whole text. Later "Scanline Number
// : 99 " followed by "Scanline Number  : 100 " draws just "100 ". The key row * 100 + column is
// unique for columns below 100.
void StatusScreen::readout(int row, int column, const std::string& text) {
  std::string& before = shown_[row * 100 + column];
  size_t same = 0;
  while (same < before.size() && same < text.size() && before[same] == text[same]) ++same;
  // Both lengths must agree. A new text that is merely the beginning of the old one also matches
  // to its end, but its leftover tail still has to be blanked.
  if (same == text.size() && before.size() == text.size()) return;
  std::string changed = text.substr(same);
  // A shorter text blanks what the longer one left behind.
  if (before.size() > text.size()) changed.append(before.size() - text.size(), ' ');
  item(row, column + static_cast<int>(same), changed);
  before = text;
}

void StatusScreen::drawImageData(int32_t fileSize) {
  auto& canvas = run_.canvas;
  const auto& info = run_.info;
  canvas.clear();
  canvas.box(kImageDataFrame.x1, kImageDataFrame.y1, kImageDataFrame.x2, kImageDataFrame.y2, kFrameColor);
  item(2, 10, "Korvo Ver 1.52");
  if (info.bigEndian) {
    item(4, 8, "[Macintosh Tiff Data]");
  } else {
    item(4, 12, "[PC Tiff Data]");
  }
  item(5, 4, run_.options.imageFile);
  item(6, 4, "Image Size " + helpers::printNumber(fileSize));
  // printNumber puts a blank on both sides of a positive number, so no blanks are written around
  // the X.
  item(7, 4, "Resolution " + helpers::printNumber(info.imageWidth) + "X" + helpers::printNumber(info.imageLength));
  item(8, 4, helpers::trimmedNumberText(static_cast<int16_t>(info.bitsPerSample * info.samplesPerPixel)) + " Bit");
}

void StatusScreen::drawOutputData() {
  auto& canvas = run_.canvas;
  const auto& options = run_.options;
  const auto& info = run_.info;
  canvas.box(kOutputDataFrame.x1, kOutputDataFrame.y1, kOutputDataFrame.x2, kOutputDataFrame.y2, kFrameColor);
  item(10, 14, "[Output Data]");
  // For a model without a known family the pointer is null and row 11 is left empty.
  if (const printer::PrinterFamily* family = printer::printerFamily(options.printerModel)) {
    const std::string target = "Output to " + std::string(family->screenName) + " on";
    item(11, 4,
         options.outputFile.empty() ? target + " LPT" + helpers::trimmedNumberText(options.lptPort)
                                    : target + " " + options.outputFile);
  }
  // The image size in the run must already be that of the output when this is called;
  // drawImageData shows the same fields as the source size.
  item(12, 4, "Image size " + inches(info.imageWidth) + "\" X " + inches(info.imageLength) + "\"");
  // Quality divides only the vertical resolution: 300 at quality 2 gives 150 lines per inch.
  const float linesPerInch = static_cast<float>(options.resolution) / static_cast<float>(options.quality);
  item(13, 4,
       "Resolution" + helpers::printNumber(options.resolution) + "X" + helpers::printNumber(linesPerInch) + "Dpi");
  item(14, 4, "Photo Quality dither");
  canvas.box(kMessageBand.x1, kMessageBand.y1, kMessageBand.x2, kMessageBand.y2, kFrameColor);
  // A log that is not beside the program is not where a DOS user looks.
  if (!run_.machine.stateFolder.empty()) showMessage(kLogRow, "Log: " + shownName(run_, logFileName(run_.machine)));
  canvas.box(kProcessingFrame.x1, kProcessingFrame.y1, kProcessingFrame.x2, kProcessingFrame.y2, kFrameColor);
  item(16, 12, "[Processing Data]");
}

void StatusScreen::drawOptions(const InkLevels& levels) {
  auto& canvas = run_.canvas;
  const auto& options = run_.options;
  canvas.box(kOptionsFrame.x1, kOptionsFrame.y1, kOptionsFrame.x2, kOptionsFrame.y2, kFrameColor);
  item(4, 54, "[Current Options]");
  item(5, 48, "Gamma       :" + helpers::printNumber(options.gamma));
  item(6, 48, "Brightness  :" + helpers::printNumber(options.brightness));
  // Anything below 2, including 0, is shown as one copy.
  item(7, 48, "Copies      :" + helpers::printNumber(static_cast<int16_t>(options.copies >= 2 ? options.copies : 1)));
  item(8, 48, "Duplex      :");
  // Column 62 is where the value after "Color Table : " starts, 48 + 14, so the two line up.
  item(8, 62, options.duplex == 1 ? "ON" : "OFF");
  item(9, 48, "Color Table : " + platform::fileNameOnly(run_.colorTableName));
  drawToneGraph(levels);
  item(18, 41, "Press Escape to quit");
}

void StatusScreen::drawToneGraph(const InkLevels& levels) {
  auto& canvas = run_.canvas;
  canvas.fillBox(500, 140, 624, 264, 8);
  canvas.box(501, 141, 623, 263, 4);
  // Scales 0..255 to the 120 pixels inside the red box. Input 51 moves 24 pixels right to x 526,
  // and level 51 moves 24 up to y 238; input and level 255 reach x 622 and y 142, just inside the
  // frame.
  const float k = 120.0f / 255.0f;
  static constexpr uint8_t kInkColors[4] = {11, 13, 14, 0};
  // Each step joins level i to level i + 1, so the loop ends at 254 to keep the last lookup at
  // 255.
  for (int i = 0; i <= 254; ++i) {
    for (int ink = 1; ink <= 4; ++ink) {
      const float x1 = 502.0f + static_cast<float>(i) * k;
      const float x2 = 502.0f + static_cast<float>(i + 1) * k;
      const float y1 = 262.0f - static_cast<float>(levels(ink, i)) * k;
      const float y2 = 262.0f - static_cast<float>(levels(ink, i + 1)) * k;
      canvas.line(roundPixel(x1), roundPixel(y1), roundPixel(x2), roundPixel(y2), kInkColors[ink - 1]);
    }
  }
}

void StatusScreen::showProgress(int32_t lineCounter, int32_t outputLength, int16_t planeRowBytes) {
  // Four ink planes for each line: 38 bytes per plane row and 150 lines give 4 x 38 x 150 = 22800.
  // The product is formed in 64 bits before it is narrowed.
  const int32_t fileSize = static_cast<int32_t>(4 * static_cast<int64_t>(planeRowBytes) * lineCounter);
  // The last pass of a job with quality above 1 can count past the end; the
  // read-out stops at 100.
  double percent = outputLength > 0 ? std::floor(100.0 * lineCounter / outputLength) : 100.0;
  percent = std::min(percent, 100.0);
  readout(17, 4, "File Size        :" + helpers::printNumber(fileSize));
  readout(18, 4, "Scanline Number  :" + helpers::printNumber(lineCounter));
  // The percentage changes once in many lines: its text is made only then.
  if (percent != shownPercent_) readout(19, 4, "Percent Complete :" + helpers::printNumber(percent));
  shownPercent_ = percent;
}

bool StatusScreen::showTimeRemaining(int32_t outputLength, float sourceRowCursor, float scaleFactor) {
  // One key is used up per call. Any other key is dropped and the estimate is still drawn.
  const auto key = run_.machine.pollKey();
  if (key && key->character == platform::key::kEscape) return true;
  const int32_t elapsed = helpers::secondsOfDay(platform::timeText(run_.machine.clock().now())) - run_.jobStartSeconds;
  readout(14, 44, "Time remaining");
  const float linesDone = sourceRowCursor * scaleFactor;
  // Projects the whole time from the output lines done so far. With 1001 lines, 250 done and 30
  // seconds gone, 1000 x 30 / 250 = 120 seconds in all, so 90 remain. Before the first line is
  // done the estimate is 0, which avoids dividing by zero.
  const float total = static_cast<float>(static_cast<int64_t>(outputLength - 1) * elapsed);
  const float remaining = linesDone != 0.0f ? total / linesDone - static_cast<float>(elapsed) : 0.0f;
  readout(16, 47, helpers::clockText(helpers::roundToInt32(remaining)));
  return false;
}

void StatusScreen::penTestScreen() {
  item(kMessageRow, 4, "Initializing HP650 Printer, Please Wait...");
  // The names are padded to the same 19 characters, so each one covers the one before. These rows
  // are written with item, so message() does not report them.
  for (const char* pen : {"Testing Yellow Pen ", "Testing Cyan Pen   ", "Testing Magenta Pen", "Testing Black Pen  "}) {
    item(22, 4, pen);
    platform::waitTicks(run_.machine, 120);
  }
  item(kMessageRow, 4, std::string(43, ' '));
  item(22, 4, std::string(20, ' '));
}

// An empty text blanks the row, because readout overwrites what was there.
void StatusScreen::showMessage(int row, const std::string& text) {
  constexpr size_t kBandWidth = 74;  // columns 4 to 77, inside the frame
  readout(row, 4, text.substr(0, kBandWidth));
}

// Returns the text as cut to the band. The 4 in the key must match the column that showMessage
// uses. find leaves the map unchanged for a row never written.
std::string StatusScreen::message(int row) const {
  const auto it = shown_.find(row * 100 + 4);
  return it == shown_.end() ? std::string() : it->second;
}

}  // namespace driver
