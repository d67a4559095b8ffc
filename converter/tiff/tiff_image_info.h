#pragma once
// What the TIFF reader hands on to the job: the byte order, the image size,
// the sample layout, where the pixel data begin, and the two resolution
// numerators that the tag report uses.
#include <cstdint>

namespace tiff {

// All fields are zero before the directory walk; a tag that is absent
// leaves its field zero, and a tag that occurs twice takes its later value.
struct TiffImageInfo {
  bool bigEndian = false;           // the file begins with "MM"
  int16_t imageWidth = 0;           // tag 256, low 16 bits
  int16_t bitsPerSample = 0;        // tag 258, the first value of its list
  int16_t samplesPerPixel = 0;      // tag 277, low 16 bits
  int32_t imageLength = 0;          // tag 257
  int32_t stripCount = 0;           // the count field of tag 273
  int32_t stripOffsets = 0;         // tag 273: the single strip's offset, or the offset of the offset list
  int32_t firstStripOffset = 0;     // file offset of scanline 0 (see firstStripOffset())
  int16_t xResolution = 0;          // numerator of tag 282, low 16 bits
  int16_t yResolution = 0;          // numerator of tag 283, low 16 bits
  int16_t stripOffsetsType = 0;     // field type of tag 273, so that a list of SHORT offsets reads right
  int16_t planarConfiguration = 0;  // tag 284: 2 when each ink lies in a plane of its own
};

}  // namespace tiff
