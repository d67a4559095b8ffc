#include "printerapp/pwg_lines.h"

#include <algorithm>
#include <climits>

#include "printerapp/raster_pages.h"

namespace printerapp {

int32_t BufferedReader::readSome(uint8_t* into, size_t n) {
  if (n == 0) return 0;
  if (at_ == end_) {
    // A read as large as the buffer goes straight to the caller.
    if (n >= buffer_.size()) {
      const int32_t got = file_.read(into, static_cast<int32_t>(std::min<size_t>(n, INT32_MAX)));
      if (got < 0) failed_ = true;
      return got;
    }
    if (!refill()) return failed_ ? -1 : 0;
  }
  const size_t take = std::min(n, static_cast<size_t>(end_ - at_));
  std::memcpy(into, at_, take);
  at_ += take;
  return static_cast<int32_t>(take);
}

int BufferedReader::refillAndTake() { return refill() ? *at_++ : -1; }

bool BufferedReader::readSlowly(uint8_t* into, size_t n) {
  while (n > 0) {
    const int32_t got = readSome(into, n);
    if (got <= 0) return false;
    into += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool BufferedReader::refill() {
  at_ = end_ = buffer_.data();
  if (failed_) return false;
  const int32_t got = file_.read(buffer_.data(), static_cast<int32_t>(buffer_.size()));
  if (got < 0) failed_ = true;
  if (got <= 0) return false;
  end_ = buffer_.data() + got;
  return true;
}

uint8_t rasterWhite(unsigned colorSpace) {
  switch (colorSpace) {
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SW:
    case CUPS_CSPACE_SRGB:
    case CUPS_CSPACE_RGBW:
    case CUPS_CSPACE_ADOBERGB: return 0xff;
    default: return 0;
  }
}

bool decodablePage(const cups_page_header2_t& header) {
  const unsigned bits = header.cupsBitsPerPixel;
  return header.cupsBitsPerColor == 8 && rasterEnumValue(header.cupsColorOrder) == CUPS_ORDER_CHUNKED &&
         (bits == 8 || bits == 24 || bits == 32) && header.cupsBytesPerLine > 0 &&
         header.cupsBytesPerLine % (bits / 8) == 0;
}

namespace {

// `bytes` bytes at `at` of the pixel at `pixel`, repeated (whole pixels).
template <size_t kPixel>
[[gnu::always_inline]] inline void fillPixel(uint8_t* at, const uint8_t* pixel, size_t bytes) {
  if constexpr (kPixel == 1) {
    std::memset(at, *pixel, bytes);
  } else {
    uint8_t pattern[16];
    for (size_t i = 0; i < sizeof pattern; ++i) pattern[i] = pixel[i % kPixel];
    // 16 bytes of the pattern at a time, each store a whole number of
    // pixels on from the last; then the last pixels one by one (or, for
    // 4-byte pixels, the line's last 16 bytes again).
    constexpr size_t kStep = 16 / kPixel * kPixel;
    size_t done = 0;
    for (; done + 16 <= bytes; done += kStep) std::memcpy(at + done, pattern, 16);
    if constexpr (kStep == 16) {
      if (done < bytes && bytes >= 16) {
        std::memcpy(at + bytes - 16, pattern, 16);
        return;
      }
    }
    for (; done < bytes; done += kPixel) std::memcpy(at + done, pattern, kPixel);
  }
}

// The bytes of a run after its control byte, where `left` bytes of the
// line are still to come.
template <size_t kPixel>
[[gnu::always_inline]] inline size_t runSource(unsigned control, size_t left) {
  if (control > 128) return std::min((257 - control) * kPixel, left);
  return control < 128 ? kPixel : 0;
}

// The run of `control` with its bytes at `from` into the line at `at`: the
// line bytes it makes.
template <size_t kPixel>
[[gnu::always_inline]] inline size_t decodeRun(unsigned control, const uint8_t* from, uint8_t* at, size_t left,
                                               uint8_t white) {
  if (control == 128) {
    std::memset(at, white, left);
    return left;
  }
  if (control > 128) {
    const size_t bytes = std::min((257 - control) * kPixel, left);
    std::memcpy(at, from, bytes);
    return bytes;
  }
  const size_t bytes = std::min((control + 1) * kPixel, left);
  fillPixel<kPixel>(at, from, bytes);
  return bytes;
}

// The runs of a line of `kPixel`-byte pixels from `reader` into `at`.
template <size_t kPixel>
bool decodeRuns(BufferedReader& reader, uint8_t* at, size_t left, uint8_t white) {
  // Any run with its control byte.
  constexpr size_t kLongestRun = 1 + 128 * kPixel;
  while (left > 0) {
    // The runs that lie whole in the buffer, read straight from it.
    const uint8_t* from = reader.cursor();
    const uint8_t* const limit = reader.limit();
    while (left > 0 && static_cast<size_t>(limit - from) >= kLongestRun) {
      const unsigned control = *from++;
      const size_t source = runSource<kPixel>(control, left);
      const size_t made = decodeRun<kPixel>(control, from, at, left, white);
      from += source;
      at += made;
      left -= made;
    }
    reader.skipTo(from);
    if (left == 0) break;
    // A run that the buffer may not hold whole, its bytes read through the
    // reader first.
    const int control = reader.byte();
    uint8_t run[kLongestRun];
    if (control < 0 || !reader.read(run, runSource<kPixel>(static_cast<unsigned>(control), left))) return false;
    const size_t made = decodeRun<kPixel>(static_cast<unsigned>(control), run, at, left, white);
    at += made;
    left -= made;
  }
  return true;
}

}  // namespace

PwgLines::PwgLines(BufferedReader& reader, const cups_page_header2_t& header)
    : reader_(reader),
      bytesPerLine_(header.cupsBytesPerLine),
      bytesPerPixel_(header.cupsBitsPerPixel / 8),
      white_(rasterWhite(rasterEnumValue(header.cupsColorSpace))),
      linesLeft_(header.cupsHeight),
      ended_(!decodablePage(header)) {}

bool PwgLines::readLine(uint8_t* into) {
  if (ended_ || linesLeft_ == 0) return false;
  if (repeats_ > 0) {
    --repeats_;
    std::memcpy(into, repeated_.data(), bytesPerLine_);
  } else {
    const int repeat = reader_.byte();
    if (repeat < 0 || !decode(into)) {
      ended_ = true;
      return false;
    }
    repeats_ = static_cast<uint32_t>(repeat);
    if (repeats_ > 0) repeated_.assign(into, into + bytesPerLine_);
  }
  --linesLeft_;
  return true;
}

bool PwgLines::decode(uint8_t* into) {
  switch (bytesPerPixel_) {
    case 1: return decodeRuns<1>(reader_, into, bytesPerLine_, white_);
    case 3: return decodeRuns<3>(reader_, into, bytesPerLine_, white_);
    default: return decodeRuns<4>(reader_, into, bytesPerLine_, white_);
  }
}

RasterDocument::RasterDocument(platform::File& file, size_t bufferSize) : reader_(file, bufferSize), pending_(4) {
  if (!reader_.read(pending_.data(), pending_.size())) pending_.clear();
  pwg_ = pending_.size() == 4 && std::memcmp(pending_.data(), "RaS2", 4) == 0;
  raster_ = cupsRasterOpenIO(feed, this, CUPS_RASTER_READ);
  // libcups reads the sync word alone (and, for Apple raster, its file
  // header after it).
  if (raster_ && pwg_ && pendingAt_ != pending_.size()) {
    cupsRasterClose(raster_);
    raster_ = nullptr;
  }
}

RasterDocument::~RasterDocument() { cupsRasterClose(raster_); }

bool RasterDocument::readHeader(cups_page_header2_t& header) {
  if (!raster_) return false;
  if (pwg_) {
    // libcups reads a page header of PWG raster in one read of its size.
    static_assert(sizeof(cups_page_header2_t) == 1796);
    pending_.resize(sizeof(cups_page_header2_t));
    pendingAt_ = 0;
    if (!reader_.read(pending_.data(), pending_.size())) return false;
  }
  if (!cupsRasterReadHeader2(raster_, &header)) return false;
  // Every byte of the header went to libcups and nothing else did.
  return !pwg_ || pendingAt_ == pending_.size();
}

std::unique_ptr<PageLines> RasterDocument::lines(const cups_page_header2_t& header) {
  class LibcupsLines final : public PageLines {
   public:
    LibcupsLines(cups_raster_t* raster, unsigned bytesPerLine) : raster_(raster), bytesPerLine_(bytesPerLine) {}
    bool readLine(uint8_t* into) override {
      return cupsRasterReadPixels(raster_, into, bytesPerLine_) == bytesPerLine_;
    }

   private:
    cups_raster_t* raster_;
    unsigned bytesPerLine_;
  };
  if (pwg_) return std::make_unique<PwgLines>(reader_, header);
  return std::make_unique<LibcupsLines>(raster_, header.cupsBytesPerLine);
}

ssize_t RasterDocument::feed(void* context, unsigned char* into, size_t bytes) {
  auto& document = *static_cast<RasterDocument*>(context);
  if (document.pendingAt_ < document.pending_.size()) {
    const size_t take = std::min(bytes, document.pending_.size() - document.pendingAt_);
    std::memcpy(into, document.pending_.data() + document.pendingAt_, take);
    document.pendingAt_ += take;
    return static_cast<ssize_t>(take);
  }
  // PWG page data are not libcups's to read.
  if (document.pwg_) return 0;
  return document.reader_.readSome(into, std::min<size_t>(bytes, 1 << 20));
}

}  // namespace printerapp
