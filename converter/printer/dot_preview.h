#pragma once
// A picture of the dots a job sends: the four planes of every raster row
// combined into colour on white paper, the whole sheet (copies side by side
// as sent, the HP header's blank row included), reduced by averaging square
// blocks of dots so that its longer side is at most 2000 pixels. Built
// while the rows are sent, in memory of one picture row.
//
// Colours: each ink filters the light like a process ink whose colour on
// white paper is, in sRGB, cyan (0, 174, 239), magenta (236, 0, 140),
// yellow (255, 242, 0) and black (35, 31, 32); inks on one dot multiply
// their transmissions, as overprinted inks do (cyan and magenta give a deep
// blue). Which inks a dot gets is the printer's: the NovaJet prints every
// plane's dot; the DesignJet prints the colour that the job's palette gives
// the dot's four bits, with the inks of that colour's zero primaries (cyan
// for no red, ...) and the black ink for black, so a black dot with a
// colour dot prints as the colour alone and all three colours as black. A
// pixel is the mean reflectance of its block's dots in linear light (what
// the eye sees of a halftone from a distance), written in sRGB.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "converter/printer/raster_row.h"
#include "helpers/printer_model.h"

namespace printer {

// Where the picture goes, row by row from the top: 3 bytes (R, G, B) a pixel.
class PictureRows {
 public:
  virtual ~PictureRows() = default;
  // False when the row could not be written.
  virtual bool writeRow(std::span<const uint8_t> rgb) = 0;
};

constexpr int32_t kMaxPreviewSide = 2000;

struct PreviewSize {
  int32_t width = 0, height = 0;  // pixels
  int32_t blockDots = 1;          // a pixel is a block of blockDots x blockDots dots
};
// The picture of a sheet of sheetWidth dots by sheetRows rows (each at
// least 1): blocks of 1, 2, 4 or a multiple of 8 dots, the smallest that
// keeps the longer side within kMaxPreviewSide; the last row and column of
// blocks may be short.
PreviewSize previewSize(int32_t sheetWidth, int32_t sheetRows);

// What a dot prints, by the bits of its planes (bit 3 cyan, 2 magenta,
// 1 yellow, 0 black): its colour in sRGB and its reflectance in linear
// light, 0..kLinearMax per channel.
constexpr int32_t kLinearMax = 32767;
struct DotColor {
  std::array<uint8_t, 3> srgb;
  std::array<uint32_t, 3> linear;
};
using DotColors = std::array<DotColor, 16>;
DotColors dotColors(helpers::PrinterModel printerModel);

class DotPreview final : public RasterRowObserver {
 public:
  // The sheet of a job for the printer: its raster width in dots (whole
  // plane bytes: a width of 8 n + 1 to 8 n + 7 counts as 8 n + 8) and the
  // number of raster rows the job sends (the header's blank rows, and each
  // dithered row as often as the quality prints it).
  DotPreview(helpers::PrinterModel printerModel, int32_t sheetWidth, int32_t sheetRows, PictureRows& picture);

  const PreviewSize& size() const { return size_; }

  // Rows sent without a dot (a header's blank rows).
  void blankRowsSent(int32_t rows);

  void rowSent(const std::array<std::span<const uint8_t>, halftone::kInkCount>& planes, int32_t repetitions) override;
  // The rows that were not sent (a job stopped early) as white paper, and
  // the last picture row. False when any row could not be written.
  bool finish();

 private:
  // Adds the current sheet row (rowSums_) `rows` times to the block row,
  // writing each picture row that becomes complete.
  void addRows(int64_t rows);
  void writePictureRow();

  // Sets rowSums_ to a row of paper.
  void paperRow();

  DotColors colors_;
  int32_t sheetWidth_, sheetRows_;
  PreviewSize size_;
  PictureRows& picture_;
  int32_t rowBytes_;
  bool packedBlocks_;                                             // a whole block's sums fit one packed word a column
  std::array<std::vector<uint8_t>, halftone::kInkCount> planes_;  // a row's planes, zero-padded
  // One sheet row's and the block row's sums of linear reflectance per
  // picture column: packed (21 bits a channel), or R, G, B apart.
  std::vector<uint64_t> rowSums_, blockSums_;
  std::vector<uint8_t> pixels_;       // one picture row in sRGB
  std::array<uint64_t, 16> singles_;  // one dot's reflectance, packed, by its combination
  std::array<uint64_t, 256> pairs_;   // two dots' sums, packed, by their combinations
  int64_t rowsInBlock_ = 0;
  int64_t rowsDone_ = 0;
  int32_t pictureRowsWritten_ = 0;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace printer
