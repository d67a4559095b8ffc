/*
 * Delivers a job's lines one computed row at a time, reading each source row in turn or collecting
 * it from reads submitted earlier. Two copies of one schedule drive this: one for the row being
 * delivered, the other running ahead to choose the reads. Buffers circulate by swapping, and the
 * one given up takes the next read. Collected reads match delivered rows because both schedules
 * skip repeated rows alike.
 */
#include "converter/halftone/source_line_feed.h"

#include <cassert>
#include <cstring>
#include <system_error>
#include <utility>

namespace halftone {

bool RowSchedule::next() {
  // The first call skips the length test, so even a length of 0 yields one row. With quality 4 and
  // length 10 the counter goes 4, 8, 12 and then stops.
  if (started_ && lineCounter_ >= outputLength_) return false;
  started_ = true;
  lineCounter_ += quality_;
  sourceRow_ = cursor_.row();
  reads_ = cursor_.needsRead();
  cursor_.advance();
  return true;
}

SourceLineFeed::SourceLineFeed(LineSource& source, const FeedShape& shape, const StartThread& readAheadThread)
    : source_(source),
      scaling_(shape.scaleFactor != 1.0f),
      sourceRowBytes_(4 * static_cast<size_t>(shape.sourceWidth)),
      schedule_(shape.quality, shape.scaleFactor, shape.outputLength),
      aheadSchedule_(schedule_),
      scaler_(shape.sourceWidth, shape.outputWidth, scaling_ ? shape.scaleFactor : 1.0f),
      sourceLine_(scaling_ ? shape.sourceWidth : 0),
      scaledLine_(shape.outputWidth) {
  const bool readAhead = static_cast<bool>(readAheadThread);
  const size_t buffers = readAhead ? LineReadAhead::kDepth : 1;
  for (size_t i = 0; i < buffers; ++i) readBuffers_.emplace_back(scaling_ ? shape.sourceWidth : shape.outputWidth);
  if (!readAhead) return;
  try {
    readAhead_ = std::make_unique<LineReadAhead>(source_, sourceRowBytes_, readAheadThread);
  } catch (const std::system_error&) {
    // No thread to read on: the rows are read in turn.
    readBuffers_.resize(1);
    return;
  }
  // Submitted in slot order, so the first read to collect is in slot 0, where oldest_ starts.
  for (auto& buffer : readBuffers_) readAheadInto(buffer);
}

SourceLineFeed::~SourceLineFeed() { stop(); }

void SourceLineFeed::stop() {
  if (readAhead_) readAhead_->stop();
}

void SourceLineFeed::readAheadInto(CmykLine& buffer) {
  while (aheadSchedule_.next()) {
    // A repeated row needs no buffer, so the search goes on to the next row that is read.
    if (!aheadSchedule_.readsSourceRow()) continue;
    readAhead_->submit(aheadSchedule_.sourceRow(), buffer.data());
    return;
  }
}

bool SourceLineFeed::feedNextLine(CmykLine& next, const CmykLine& current) {
  const auto delivered = feedLine(next);
  if (!delivered) return false;
  // Only an unscaled line is left short (its width is the source's).
  if (*delivered < sourceRowBytes_ && !scaling_)
    std::memcpy(next.data() + *delivered, current.data() + *delivered, sourceRowBytes_ - *delivered);
  return true;
}

std::optional<size_t> SourceLineFeed::feedLine(CmykLine& line) {
  if (!schedule_.next()) return std::nullopt;
  const size_t wholeLine = line.byteCount();
  if (!schedule_.readsSourceRow()) {
    line.copyFrom(scaledLine_);
    return wholeLine;
  }
  CmykLine& read = readBuffers_[oldest_];
  size_t got = 0;
  if (readAhead_) {
    // The reads ahead follow the same schedule: the oldest one is this row.
    assert(readAhead_->outstanding() > 0);
    got = readAhead_->collect();
  } else {
    got = source_.readRow(schedule_.sourceRow(), read.data(), sourceRowBytes_);
  }
  // Keeps the subtractions below from wrapping around.
  if (got > sourceRowBytes_) got = sourceRowBytes_;
  size_t delivered = wholeLine;
  if (scaling_) {
    // What a short read leaves out is the previous source row's.
    if (got < sourceRowBytes_) std::memcpy(read.data() + got, sourceLine_.data() + got, sourceRowBytes_ - got);
    std::swap(sourceLine_, read);
    scaler_.scaleSourceLine(sourceLine_, scaledLine_);
    line.copyFrom(scaledLine_);
  } else {
    // The caller gets the filled buffer, and its old one stays in this slot for the next read.
    std::swap(line, read);
    if (got < sourceRowBytes_) delivered = got;
  }
  // The buffer just given up takes the next read ahead.
  if (readAhead_) readAheadInto(read);
  // The slot just refilled is now the newest; with a single buffer the index stays 0.
  oldest_ = (oldest_ + 1) % readBuffers_.size();
  return delivered;
}

}  // namespace halftone
