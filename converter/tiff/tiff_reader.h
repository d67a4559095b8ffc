#pragma once
// The TIFF reader: the header and the first image file directory of the
// input, and the source scanlines during the job. It trusts the file to hold
// one image of interleaved 8-bit C, M, Y, K samples whose scanlines follow
// one another without gaps from the first strip's offset, and it ignores
// everything else it does not need. All access is through platform::File.
//
// The end of the file is no error: a read that delivers fewer bytes than
// asked leaves the rest of its destination as it was (every destination
// starts at zero), and a seek that cannot be made skips its read. So a
// truncated or hostile file gives zeros or stale bytes. A read that the
// host fails (a disk error) is an error: the file cannot be read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/tiff/tiff_image_info.h"
#include "platform/dos/dos_file.h"

namespace tiff {

enum class TiffOutcome {
  Ok,
  NotTiff,     // the first two bytes are neither "II" nor "MM"
  Compressed,  // a Compression entry other than 1 (error code 11)
  ReadFailed,  // the host failed a read of the header or the directory
};

struct TiffReadResult {
  TiffImageInfo info;
  TiffOutcome outcome = TiffOutcome::Ok;
  std::string failure;  // ReadFailed: what the host said
};

// Longest Software (tag 305) text taken into the report.
constexpr int32_t kMaxSoftwareTextBytes = 256;

// Reads the header and walks the first directory, filling TiffImageInfo and
// appending the report heading and one line per listed entry to tagReport.
// Stops at once on a file that is not a TIFF (nothing appended) or at a
// Compression entry other than 1; ending the run is the caller's business.
// info.firstStripOffset is left for firstStripOffset() below.
TiffReadResult readTiff(platform::File& image, std::string& tagReport);

// The rejection of a file that is not a TIFF: an empty line, then the line
// naming the file.
std::vector<std::string> notTiffMessage(std::string_view fileName);

// The offset of scanline 0: the StripOffsets value for a single strip, else
// the first entry of the offset list (32-bit, or 16-bit when the list was
// written as SHORT values). A failed read of the list sets *readFailed.
int32_t firstStripOffset(platform::File& image, const TiffImageInfo& info, bool* readFailed = nullptr);

// The suitability checks of the run sequence, in the order it makes them:
// more than 4 samples per pixel is a multi-channel image; the product of bits
// per sample and samples per pixel, as a 16-bit number, must be 32 (the product
// alone is tested).
bool isMultiChannel(const TiffImageInfo& info);
bool isCmykLayout(const TiffImageInfo& info);

// Reads scanline `row` (sourceWidth x 4 bytes) into buffer, which must hold
// that many bytes: one seek to firstStripOffset + row x sourceWidth x 4 and one
// read. A row whose offset lies outside the 32-bit file range cannot be read
// and leaves the buffer as it is; so do the bytes a short read leaves out.
// Returns the number of bytes delivered into the buffer, -1 when the host
// failed the read.
int32_t readSourceLine(platform::File& image, int32_t firstStripOffset, int16_t sourceWidth, int32_t row,
                       uint8_t* buffer);

}  // namespace tiff
