#pragma once
// A PNG file on the host, written a row at a time: 8-bit RGB, or indexed
// with a palette of up to 256 colours. The rows go to libpng as they come,
// so a picture never has to be held whole.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace platform {

class PngFile {
 public:
  PngFile() = default;
  ~PngFile();
  PngFile(const PngFile&) = delete;
  PngFile& operator=(const PngFile&) = delete;

  // Creates the file (replacing one of that name) and writes the header.
  // Only a plain file is written: a named pipe or a device, which might not
  // take the picture at once, is refused without waiting.
  // An empty palette makes an RGB picture (3 bytes a pixel), else an
  // indexed one (1 byte a pixel; the palette is R, G, B per entry). False
  // when the file cannot be made; the object is then unusable. `zlibLevel`
  // trades size for speed (0 stored as it is, 1 the fastest compression,
  // 9 the smallest).
  bool open(const std::string& hostPath, uint32_t width, uint32_t height, std::span<const uint8_t> palette = {},
            int zlibLevel = 6);
  // The next row from the top, width pixels. False once anything failed.
  bool writeRow(const uint8_t* row);
  // Writes the end of the picture (rows not given are missing: a failure)
  // and closes the file. False when anything failed.
  bool close();
  // Why open failed, in the host's words ("it is no plain file",
  // "Permission denied"); "" when it did not fail there.
  const std::string& openFailure() const { return openFailure_; }

 private:
  void release();

  std::FILE* file_ = nullptr;
  void* png_ = nullptr;   // png_structp
  void* info_ = nullptr;  // png_infop
  uint32_t height_ = 0, rowsWritten_ = 0;
  bool failed_ = false;
  std::string openFailure_;
};

}  // namespace platform
