// The printer application's raster line path without a server: a raster
// stream (PWG or Apple, as a client sends it) read page by page with
// libcups as PAPPL reads it, each page header put through PAPPL's own
// checks and the printer application's, and the lines of a page it takes
// fed to a page job, as the driver's line callback does. PAPPL's job loop
// itself needs a server and a client connection, so this target stands in
// for it.
//
// Input: three option bytes, then the raster stream.
//   0: printer (1 + bit 0) | 2 monochrome | quality (1..3) from bits 2-3
//   1: gamma (table below)   2: brightness (table below)
//
// Invariants: every page job's bytes begin with its family's header and
// end with its trailer; a page whose every line came gives exactly the
// bytes of the reference model for a TIFF of its CMYK cells.
#include <sanitizer/common_interface_defs.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "converter/printer/output_channel.h"
#include "fuzz/fuzz_support.h"
#include "printerapp/page_job.h"
#include "printerapp/pixel_lines.h"
#include "printerapp/raster_pages.h"
#include "tests/reference/reference_model.h"
#include "tests/support/tiff_writer.h"

// A hostile header makes libcups ask for a line buffer of its size at
// once (gigabytes, never touched); it survives a refusal. Single
// allocations are therefore not limited here (the memory in use still is,
// by -rss_limit_mb), and one too large for the allocator returns null.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> arguments(*argv, *argv + *argc);
  static char unlimited[] = "-malloc_limit_mb=1048576";
  arguments.insert(arguments.begin() + 1, unlimited);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(arguments.size()) - 1;
  *argv = arguments.data();
  return 0;
}

namespace {

// Pages bigger than this are read but not printed (keeps runs fast).
constexpr int64_t kMaxPageDots = 1 << 16;
constexpr int kMaxPages = 4;
constexpr float kGammas[] = {1.0f, 0.5f, 1.7f, 4.0f, -1.0f, 0.01f, 2.0f, 0.49f};
constexpr float kBrightnesses[] = {1.0f, 0.5f, 2.0f, 1.3f};

struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
};

ssize_t readStream(void* context, unsigned char* buffer, size_t bytes) {
  auto* reader = static_cast<Reader*>(context);
  const size_t n = std::min(bytes, reader->size - reader->at);
  std::memcpy(buffer, reader->data + reader->at, n);
  reader->at += n;
  return static_cast<ssize_t>(n);
}

// PAPPL's own checks of a client's page header (its raster job loop
// refuses the page, and the job, on these).
bool paplAccepts(const cups_page_header2_t& h) {
  return h.cupsWidth != 0 && h.cupsHeight != 0 && (h.cupsBitsPerColor == 1 || h.cupsBitsPerColor == 8) &&
         printerapp::rasterEnumValue(h.cupsColorOrder) == CUPS_ORDER_CHUNKED &&
         h.cupsBytesPerLine == (h.cupsWidth * h.cupsBitsPerPixel + 7) / 8;
}

const std::string kHpStart =
                      "\x1b"
                      "E"
                      "\x1b"
                      "%0BBP51",
                  kHpTrailer = "\x1b*rC\x1b%0BPG;";
const std::string kNovaStart = "\x1b*t5698r25p4V", kNovaTrailer = std::string("\x1b*rC\x1b") + "E";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::FuzzInput input(data, size);
  const uint8_t flags = input.byte();
  printerapp::PrintSettings settings;
  settings.printerModel = (flags & 1) ? helpers::kEncadNovaJet : helpers::kHpDesignJet650C;
  settings.monochrome = (flags & 2) != 0;
  settings.quality = static_cast<int16_t>(1 + ((flags >> 2) & 3) % 3);
  settings.gamma = input.pick(kGammas);
  settings.brightness = input.pick(kBrightnesses);
  const std::string_view stream = input.rest();

  Reader reader{reinterpret_cast<const uint8_t*>(stream.data()), stream.size()};
  cups_raster_t* raster = cupsRasterOpenIO(readStream, &reader, CUPS_RASTER_READ);
  if (!raster) return 0;
  cups_page_header2_t header;
  for (int page = 0; page < kMaxPages && cupsRasterReadHeader2(raster, &header); ++page) {
    if (!paplAccepts(header)) break;
    printerapp::PageShape shape;
    if (!printerapp::checkRasterPage(header, settings.quality, settings.paperWidth, shape).empty()) break;
    if (static_cast<int64_t>(shape.width) * shape.height > kMaxPageDots) break;
    settings.resolution = shape.resolution;

    printer::MemorySink sink;
    printerapp::PageJob job(settings, shape.width, shape.height, shape.format, halftone::ColorTable::identity(), sink);
    job.sendHeader();
    std::vector<uint8_t> line(header.cupsBytesPerLine);
    std::vector<uint8_t> cells;
    for (int32_t y = 0; y < shape.height; ++y) {
      if (cupsRasterReadPixels(raster, line.data(), header.cupsBytesPerLine) != header.cupsBytesPerLine) break;
      job.addLine(y, line.data());
      const size_t at = cells.size();
      cells.resize(at + 4 * static_cast<size_t>(shape.width));
      printerapp::toCmykCells(shape.format, settings.monochrome, line.data(), static_cast<size_t>(shape.width),
                              cells.data() + at);
    }
    job.finish();

    const std::string bytes = sink.bytes();
    const bool hp = settings.printerModel == helpers::kHpDesignJet650C;
    fuzzing::check(bytes.starts_with(hp ? kHpStart : kNovaStart), "a page job begins with its family's header");
    fuzzing::check(bytes.ends_with(hp ? kHpTrailer : kNovaTrailer), "a page job ends with its family's trailer");
    if (job.whole()) {
      reference::JobSettings model;
      model.printerModel = settings.printerModel;
      model.resolution = settings.resolution;
      model.quality = settings.quality;
      model.gamma = settings.gamma;
      model.brightness = settings.brightness;
      const auto tiff = testing_support::CmykTiff{shape.width, shape.height}.imageData(cells).bytes();
      const auto expected = reference::printerData(tiff, model);
      fuzzing::check(bytes == std::string(expected.begin(), expected.end()),
                     "a whole page gives the reference model's bytes");
    } else {
      break;  // PAPPL ends the job at a page cut short
    }
  }
  cupsRasterClose(raster);
  return 0;
}
