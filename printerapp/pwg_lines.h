#pragma once
// A raster document (PWG or Apple raster, as a client sends it) read page
// by page. The page headers are always libcups's. The lines of a PWG
// raster page are decoded here, from the document's bytes after the
// header: libcups's reader copies a repeated pixel one pixel at a time and
// fetches every control byte through a call, which costs more than
// dithering the page. Apple raster pages are read with libcups, header and
// lines alike.
#include <cups/raster.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_file.h"
#include "printerapp/page_job.h"

namespace printerapp {

// A file read in large reads through a buffer of its own.
class BufferedReader {
 public:
  static constexpr size_t kBufferSize = 256 * 1024;
  // `bufferSize` > 0 (smaller ones for tests of refills).
  explicit BufferedReader(platform::File& file, size_t bufferSize = kBufferSize) : file_(file), buffer_(bufferSize) {}

  // The next byte; -1 at the end of the file or after a failed read.
  int byte() { return at_ < end_ ? *at_++ : refillAndTake(); }
  // Exactly n bytes into `into`; false when the file ends (or a read fails)
  // before: what was read of them is gone.
  bool read(uint8_t* into, size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) return readSlowly(into, n);
    std::memcpy(into, at_, n);
    at_ += n;
    return true;
  }
  // Up to n bytes, at least one unless the file ends: the number read, 0 at
  // the end, -1 when a read failed (failure() says why).
  int32_t readSome(uint8_t* into, size_t n);
  // The bytes buffered and not yet read: from cursor() to limit(); a
  // reader may take them itself and say where it stopped (skip).
  const uint8_t* cursor() const { return at_; }
  const uint8_t* limit() const { return end_; }
  void skipTo(const uint8_t* at) { at_ = at; }
  bool failed() const { return failed_; }
  std::string failure() const { return file_.failure(); }

 private:
  int refillAndTake();
  bool readSlowly(uint8_t* into, size_t n);
  // Refills the empty buffer: false at the end of the file.
  bool refill();

  platform::File& file_;
  std::vector<uint8_t> buffer_;
  const uint8_t* at_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool failed_ = false;
};

// The byte of a white pixel's colours where a line is cleared to its end,
// as libcups fills it: 0xff in the additive colour spaces, 0 in the others.
uint8_t rasterWhite(unsigned colorSpace);

// Whether the page's lines can be decoded here: whole bytes of 8-bit
// colours, chunky, of 1, 3 or 4 colours, whole pixels per line (every
// page the printers take).
bool decodablePage(const cups_page_header2_t& header);

// The lines of one page of PWG raster data, decoded from `reader`, which
// stands at the first line. A line is one line-repeat byte (the line comes
// that plus one times), then runs up to the line's width: a control byte
// c of 0..127 is the next pixel c + 1 times, 129..255 is 257 - c pixels
// as they come, 128 clears the rest of the line to white. A run longer
// than what is left of the line fills only that much (a literal run reads
// only that much), and a repeat past the page's last line is dropped, as
// libcups has it. A line that the data end in does not come, nor any
// after it; a page that is not decodablePage gives none.
class PwgLines final : public PageLines {
 public:
  PwgLines(BufferedReader& reader, const cups_page_header2_t& header);
  bool readLine(uint8_t* into) override;

 private:
  // The runs of one line into `into`; false when the data end before it does.
  bool decode(uint8_t* into);

  BufferedReader& reader_;
  const size_t bytesPerLine_, bytesPerPixel_;
  const uint8_t white_;
  uint32_t linesLeft_;
  uint32_t repeats_ = 0;  // further times the last line comes
  std::vector<uint8_t> repeated_;
  bool ended_;
};

// A raster document: its page headers read with libcups, and each page's
// lines. PWG raster ("RaS2") gives libcups exactly its first four bytes
// and each page's header, read here from the document, so that the page
// data after a header are for PwgLines alone; any other raster stream is
// read by libcups whole.
class RasterDocument {
 public:
  explicit RasterDocument(platform::File& file, size_t bufferSize = BufferedReader::kBufferSize);
  ~RasterDocument();
  RasterDocument(const RasterDocument&) = delete;
  RasterDocument& operator=(const RasterDocument&) = delete;

  // Whether libcups takes the document's first bytes as a raster stream.
  bool opened() const { return raster_ != nullptr; }
  bool pwg() const { return pwg_; }
  // The next page's header; false at the end of the document or a header
  // libcups refuses. Pre: the last page's lines were read to its end.
  bool readHeader(cups_page_header2_t& header);
  // The lines of the page whose header was read last. Pre: readHeader
  // gave `header`.
  std::unique_ptr<PageLines> lines(const cups_page_header2_t& header);

 private:
  static ssize_t feed(void* context, unsigned char* into, size_t bytes);

  BufferedReader reader_;
  cups_raster_t* raster_ = nullptr;
  bool pwg_ = false;
  // What libcups is handed before anything else (the first bytes, then
  // each PWG page header).
  std::vector<uint8_t> pending_;
  size_t pendingAt_ = 0;
};

}  // namespace printerapp
