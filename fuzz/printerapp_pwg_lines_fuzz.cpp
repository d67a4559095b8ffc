// The printer application's PWG raster decoding (pwg_lines.h) against
// libcups on the same bytes, in step: a valid first page header made from
// three option bytes, then any bytes as the rest of the document (its page
// data, and whatever further headers and pages they hold).
//
// Input: 0: the pixel type (bits 0-2, table below) and the size of the
// reader's buffer (bits 3-5, table below: small ones make it refill
// within runs); 1: width - 1; 2: height - 1; then the document after its
// first page header.
//
// Invariants: libcups and the document reader agree on every page header
// (whether it is read, and its fields), on every line (whether it comes,
// and its bytes), and so on where each page and the document end.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "printerapp/pwg_lines.h"
#include "tests/support/memory_file.h"

// A hostile later header makes libcups ask for a line buffer of its size
// (up to 2 GB, never touched, but costly to map and unmap on every run):
// an allocation above 64 MB returns null (below libFuzzer's malloc limit,
// which sees only allocations made), and both readers then refuse the
// header alike.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=64"; }

namespace {

constexpr const char* kTypes[] = {"cmyk_8", "srgb_8",      "sgray_8", "black_8",
                                  "rgb_8",  "adobe-rgb_8", "sgray_8", "cmyk_8"};
constexpr size_t kBufferSizes[] = {printerapp::BufferedReader::kBufferSize, 1, 5, 64, 513, 1000, 2049, 4096};
constexpr int kMaxPages = 4;
// Later pages' lines are compared up to this many bytes a page.
constexpr uint64_t kMaxPageBytes = 1 << 20;

struct Written {
  std::vector<uint8_t> bytes;
  static ssize_t write(void* context, unsigned char* from, size_t n) {
    auto& out = static_cast<Written*>(context)->bytes;
    out.insert(out.end(), from, from + n);
    return static_cast<ssize_t>(n);
  }
};

struct Reader {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  static ssize_t read(void* context, unsigned char* into, size_t n) {
    auto& r = *static_cast<Reader*>(context);
    n = std::min(n, r.bytes.size() - r.at);
    std::memcpy(into, r.bytes.data() + r.at, n);
    r.at += n;
    return static_cast<ssize_t>(n);
  }
};

// The sync word and a first page header, as libcups writes them.
std::vector<uint8_t> documentStart(const char* type, unsigned width, unsigned height) {
  Written out;
  cups_raster_t* raster = cupsRasterOpenIO(Written::write, &out, CUPS_RASTER_WRITE_PWG);
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  cupsRasterInitPWGHeader(&h, pwgMediaForPWG("na_letter_8.5x11in"), type, 300, 300, "one-sided", "normal");
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsBytesPerLine = width * h.cupsBitsPerPixel / 8;
  cupsRasterWriteHeader2(raster, &h);
  cupsRasterClose(raster);
  return out.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput input(data, size);
  const uint8_t kind = input.byte();
  const char* type = kTypes[kind & 7];
  const size_t bufferSize = kBufferSizes[(kind >> 3) & 7];
  const unsigned width = 1u + input.byte(), height = 1u + input.byte();
  const std::string_view rest = input.rest();
  std::vector<uint8_t> stream = documentStart(type, width, height);
  stream.insert(stream.end(), rest.begin(), rest.end());

  Reader reader{stream};
  cups_raster_t* raster = cupsRasterOpenIO(Reader::read, &reader, CUPS_RASTER_READ);
  testing_support::MemoryFile file(stream);
  printerapp::RasterDocument document(file, bufferSize);
  fuzzing::check(raster && document.opened() && document.pwg(), "both open the document as PWG raster");

  for (int page = 0; page < kMaxPages; ++page) {
    cups_page_header2_t expected, got;
    std::memset(&expected, 0, sizeof expected);
    std::memset(&got, 0, sizeof got);
    const bool expectedHeader = cupsRasterReadHeader2(raster, &expected) != 0;
    const bool gotHeader = document.readHeader(got);
    fuzzing::check(expectedHeader == gotHeader, "both read a page header or neither does");
    if (!gotHeader) break;
    fuzzing::check(std::memcmp(&expected, &got, sizeof got) == 0, "the page headers are the same");
    if (!printerapp::decodablePage(got) ||
        (page > 0 && uint64_t{got.cupsBytesPerLine} * got.cupsHeight > kMaxPageBytes))
      break;
    const auto lines = document.lines(got);
    std::vector<uint8_t> libcupsLine(got.cupsBytesPerLine), line(got.cupsBytesPerLine);
    bool whole = true;
    for (unsigned y = 0; y < got.cupsHeight && whole; ++y) {
      const bool expectedLine =
          cupsRasterReadPixels(raster, libcupsLine.data(), got.cupsBytesPerLine) == got.cupsBytesPerLine;
      const bool gotLine = lines->readLine(line.data());
      fuzzing::check(expectedLine == gotLine, "both read a line or neither does");
      fuzzing::check(!gotLine || libcupsLine == line, "the lines are the same");
      whole = gotLine;
    }
    // Past a line that did not come nothing is read, as in the printer.
    if (!whole) break;
    fuzzing::check(!lines->readLine(line.data()), "no line comes after a page's last");
  }
  cupsRasterClose(raster);
  return 0;
}
