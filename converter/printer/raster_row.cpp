#include "converter/printer/raster_row.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "converter/printer/pcl_commands.h"
#include "converter/printer/printer_family.h"
#include "helpers/number_text.h"

namespace printer {
namespace {

// ESC*b, up to 11 digits, and V or W.
constexpr size_t kPlaneCommandBytes = 3 + 11 + 1;

}  // namespace

std::span<const uint8_t> trimTrailingZeros(std::span<const uint8_t> bytes) {
  size_t end = bytes.size();
  // Eight bytes at a time over a long blank end, then byte by byte.
  for (uint64_t word = 0; end >= 8; end -= 8) {
    std::memcpy(&word, bytes.data() + end - 8, sizeof word);
    if (word != 0) break;
  }
  while (end > 0 && bytes[end - 1] == 0) --end;
  return bytes.first(end);
}

RasterRowWriter::RasterRowWriter(helpers::PrinterModel printerModel, int16_t quality, int16_t acrossCount,
                                 int32_t gapBytes, int32_t planeRowBytes)
    : family_(printerFamily(printerModel)),
      repetitions_(quality > 1 ? quality : 1),
      acrossCount_(std::max<int32_t>(acrossCount, 0)),
      gapBytes_(std::max(gapBytes, int32_t{0})),
      cutBytes_(std::max(planeRowBytes - 1, int32_t{0})) {
  if (!family_) return;
  const size_t tiled = static_cast<size_t>(acrossCount_) * static_cast<size_t>(gapBytes_ + cutBytes_);
  // All repetitions go out in one write, unless a huge quality value would
  // make the buffer grow past kMaxBufferBytes: then the repetitions go in
  // as few writes of whole rows as fit.
  const size_t rowCapacity = halftone::kInkCount * (kPlaneCommandBytes + tiled);
  bufferedRepetitions_ = repetitions_;
  if (rowCapacity > 0 && static_cast<size_t>(repetitions_) * rowCapacity > kMaxBufferBytes)
    bufferedRepetitions_ = static_cast<int32_t>(std::max<size_t>(1, kMaxBufferBytes / rowCapacity));
  buffer_.resize(static_cast<size_t>(bufferedRepetitions_) * rowCapacity);
}

uint8_t* RasterRowWriter::appendPlane(uint8_t* out, std::span<const uint8_t> plane, char terminator,
                                      std::span<const uint8_t>& sent) const {
  // Only the data of the final copy may be shortened. The zeros at the end of earlier copies have
  // to stay, since they hold the next copy in its place.
  const auto cut = trimTrailingZeros(plane.first(std::min(plane.size(), static_cast<size_t>(cutBytes_))));
  // Tiled and trimmed: the copies before the last in full, the last up to
  // its final dot byte; nothing at all when the plane is blank.
  int32_t count = 0;
  if (!cut.empty() && acrossCount_ > 0) {
    // For 3 copies with a gap of 2, 10 bytes per plane and 4 left after trimming, this is 2 * 12 +
    // 2 + 4 = 30.
    count = (acrossCount_ - 1) * (gapBytes_ + cutBytes_) + gapBytes_ + static_cast<int32_t>(cut.size());
  }
  const std::string number = helpers::trimmedNumberText(count);
  *out++ = static_cast<uint8_t>(kEsc);
  *out++ = '*';
  *out++ = 'b';
  out = std::copy(number.begin(), number.end(), out);
  *out++ = static_cast<uint8_t>(terminator);
  sent = {out, static_cast<size_t>(count)};
  // A blank plane still sends its command with a count of 0, so the planes after it keep their
  // place in the order.
  if (count == 0) return out;
  const auto gap = static_cast<size_t>(gapBytes_);
  for (int32_t copy = 0; copy < acrossCount_; ++copy) {
    const bool last = copy == acrossCount_ - 1;
    std::memset(out, 0, gap);
    out += gap;
    const size_t bytes = last ? cut.size() : static_cast<size_t>(cutBytes_);
    std::memcpy(out, plane.data(), bytes);
    out += bytes;
  }
  return out;
}

std::span<const uint8_t> RasterRowWriter::rasterRow(const halftone::PlaneRows& planes) {
  using namespace halftone;
  if (buffer_.empty()) return {};
  assert(planes.bytesPerPlane() == static_cast<size_t>(cutBytes_) + 1 ||
         (cutBytes_ == 0 && planes.bytesPerPlane() == 0));
  uint8_t* const start = buffer_.data();
  uint8_t* out = start;
  // Every plane but the last ends with V; the last ends the row with W.
  for (size_t i = 0; i < family_->planeOrder.size(); ++i) {
    const int ink = family_->planeOrder[i];
    out = appendPlane(out, planes.plane(ink), i + 1 < family_->planeOrder.size() ? 'V' : 'W',
                      sent_[static_cast<size_t>(ink)]);
  }
  const auto rowBytes = static_cast<size_t>(out - start);
  for (int32_t copy = 1; copy < bufferedRepetitions_; ++copy) {
    std::memcpy(out, start, rowBytes);
    out += rowBytes;
  }
  return {start, static_cast<size_t>(out - start)};
}

void RasterRowWriter::sendRasterRow(const halftone::PlaneRows& planes, OutputChannel& channel) {
  const auto row = rasterRow(planes);
  if (row.empty()) return;
  // Divides evenly, because the buffer holds identical copies of one row.
  const size_t oneRow = row.size() / static_cast<size_t>(bufferedRepetitions_);
  // With 10 repetitions and 4 buffered, the writes carry 4, 4 and 2 rows.
  for (int32_t left = repetitions_; left > 0; left -= bufferedRepetitions_)
    channel.sendToOutput(row.first(oneRow * static_cast<size_t>(std::min(left, bufferedRepetitions_))));
  // Called once for the row, after its writes, with the full repetition count however many writes
  // it took.
  if (observer_) observer_->rowSent(sent_, repetitions_);
}

}  // namespace printer
