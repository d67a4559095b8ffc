#include "platform/display/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace platform {
namespace {

// libpng reports errors by a long jump back to the setjmp of the call that
// failed; each of these holds nothing but the plain values it is given.
[[noreturn]] void failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Given to libpng in place of its default handler, which prints warnings to stderr.
void noWarning(png_structp, png_const_charp) {}

bool writeHeader(png_structp png, png_infop info, std::FILE* file, uint32_t width, uint32_t height,
                 const png_color* colors, int colorCount, int zlibLevel) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_compression_level(png, zlibLevel);
  if (zlibLevel == 0) {
    // Stored as it is: no filter, no compression.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  } else if (zlibLevel == 1) {
    // The fastest compression: one cheap filter instead of trying all five
    // on every row, and run-length matching only.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_set_IHDR(png, info, width, height, 8, colorCount == 0 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // libpng needs the header set before the palette, and the palette set before png_write_info,
  // which writes both out.
  if (colorCount > 0) png_set_PLTE(png, info, colors, colorCount);
  png_write_info(png, info);
  return true;
}

// Arms setjmp anew for each row, since the jump buffer left by writeHeader belongs to a frame that
// has already returned.
bool writeOneRow(png_structp png, const uint8_t* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_row(png, row);
  return true;
}

bool writeEnd(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_write_end(png, info);
  return true;
}

// A regular file, made or emptied, for writing. Opened without waiting
// (a named pipe without a reader would hold the program for good) and
// refused unless it is a plain file: a pipe or a device may not take the
// picture at once. nullptr, with the reason, when it cannot be had.
std::FILE* openRegularFile(const std::string& path, std::string& why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    why = errno == ENXIO ? "it is a named pipe without a reader" : std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "it is no plain file";
    ::close(fd);
    return nullptr;
  }
  if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    why = std::strerror(errno);
    ::close(fd);
  }
  return file;
}

}  // namespace

PngFile::~PngFile() { release(); }

// Clears the pointers as it frees, so it can run again or on a half-opened object: info_ may be
// null when only the first structure was made.
void PngFile::release() {
  if (png_) {
    auto* png = static_cast<png_structp>(png_);
    auto* info = static_cast<png_infop>(info_);
    png_destroy_write_struct(&png, info ? &info : nullptr);
  }
  png_ = info_ = nullptr;
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool PngFile::open(const std::string& hostPath, uint32_t width, uint32_t height, std::span<const uint8_t> palette,
                   int zlibLevel) {
  release();
  failed_ = true;
  openFailure_.clear();
  if (width == 0 || height == 0 || palette.size() % 3 != 0 || palette.size() > 3 * 256) return false;
  file_ = openRegularFile(hostPath, openFailure_);
  if (!file_) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failed, noWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_ = png;
  info_ = info;
  if (!png || !info) return false;
  std::array<png_color, 256> colors{};
  const size_t colorCount = palette.size() / 3;
  for (size_t i = 0; i < colorCount; ++i) colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  if (!writeHeader(png, info, file_, width, height, colors.data(), static_cast<int>(colorCount),
                   std::clamp(zlibLevel, 0, 9)))
    return false;
  height_ = height;
  rowsWritten_ = 0;
  failed_ = false;
  return true;
}

bool PngFile::writeRow(const uint8_t* row) {
  // The comma expression records the failure and returns false, so one row too many also makes
  // close() fail.
  if (failed_ || !png_ || rowsWritten_ >= height_) return failed_ = true, false;
  if (!writeOneRow(static_cast<png_structp>(png_), row)) return failed_ = true, false;
  ++rowsWritten_;
  return true;
}

bool PngFile::close() {
  bool ok = !failed_ && png_ && rowsWritten_ == height_;
  if (ok) ok = writeEnd(static_cast<png_structp>(png_), static_cast<png_infop>(info_));
  if (png_) {
    auto* png = static_cast<png_structp>(png_);
    auto* info = static_cast<png_infop>(info_);
    png_destroy_write_struct(&png, &info);
    png_ = info_ = nullptr;
  }
  if (file_) {
    // ok stands last in both conditions so that the flush and the fclose run even after an earlier
    // failure. Buffered data may reach the disk only here, so a write error can first show now.
    ok = std::fflush(file_) == 0 && !std::ferror(file_) && ok;
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
  }
  failed_ = !ok;
  return ok;
}

}  // namespace platform
