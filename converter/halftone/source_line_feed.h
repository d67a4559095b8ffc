#pragma once
// The lines of a job's output rows, in order: which source row each
// computed row takes (the row schedule), the reads of those rows (ahead of
// time on a thread of their own, where wanted), what a short read leaves,
// and the scaling along the line. The dithering takes the lines from here.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "converter/halftone/cmyk_line.h"
#include "converter/halftone/line_read_ahead.h"
#include "converter/halftone/line_source.h"
#include "converter/halftone/scaling.h"
#include "converter/halftone/worker_thread.h"

namespace halftone {

// The computed rows of a job: each moves the line counter on by the
// quality, and takes the source row of the row cursor. There is always a
// first row; the last is the one that brings the counter to the output
// length or past it.
class RowSchedule {
 public:
  RowSchedule(int16_t quality, float scaleFactor, int32_t outputLength)
      : cursor_(quality, scaleFactor), quality_(quality), outputLength_(outputLength) {}

  // Moves on to the next computed row; false when there is none left.
  bool next();
  // The line counter with the row computed now.
  int32_t lineCounter() const { return lineCounter_; }
  // The source row of the row computed now, and whether it is read for it
  // (a row already read serves again, scaled as it was).
  int32_t sourceRow() const { return sourceRow_; }
  bool readsSourceRow() const { return reads_; }
  // The cursor's position after the row computed now.
  float position() const { return cursor_.position(); }

 private:
  SourceRowCursor cursor_;
  int16_t quality_;
  int32_t outputLength_;
  int32_t lineCounter_ = 0;
  bool started_ = false;
  int32_t sourceRow_ = -1;
  bool reads_ = false;
};

struct FeedShape {
  int32_t sourceWidth = 0;
  int32_t outputWidth = 0;
  float scaleFactor = 1.0f;  // 1: the source lines are the output lines
  int16_t quality = 1;
  int32_t outputLength = 0;
};

class SourceLineFeed {
 public:
  // With a way to start a thread the rows are read ahead on a thread of
  // their own (in turn where none can be started); without, in turn.
  SourceLineFeed(LineSource& source, const FeedShape& shape, const StartThread& readAheadThread = {});
  ~SourceLineFeed();
  SourceLineFeed(const SourceLineFeed&) = delete;
  SourceLineFeed& operator=(const SourceLineFeed&) = delete;

  // Moves on to the next computed row and makes `next` its line (outputWidth
  // wide; by a swap of buffers where it can, so keep no pointer into it).
  // `current` is the line being dithered: bytes that a short read leaves
  // out of an unscaled line are what one line buffer would still hold,
  // the current line's. False, and `next` untouched, when no row is left.
  bool feedNextLine(CmykLine& next, const CmykLine& current);
  // The same, but the bytes that a short read leaves out of an unscaled
  // line are left to the caller (they hold anything): returns how many
  // bytes of `line` are the source row's (all of them with scaling), or
  // nullopt, and `line` untouched, when no row is left.
  std::optional<size_t> feedLine(CmykLine& line);

  const RowSchedule& schedule() const { return schedule_; }
  // Ends reading ahead; the source is free after this.
  void stop();

 private:
  // The next row to read ahead into the buffer, if any is left.
  void readAheadInto(CmykLine& buffer);

  LineSource& source_;
  const bool scaling_;
  const size_t sourceRowBytes_;
  RowSchedule schedule_;
  RowSchedule aheadSchedule_;  // the same schedule, as far as the reads have gone
  LineScaler scaler_;
  CmykLine sourceLine_;  // the last source row read (scaling only)
  CmykLine scaledLine_;  // its scaled line, which repeated rows take again
  // Read buffers (source width with scaling, else output width), used in
  // turn: the oldest outstanding read is in readBuffers_[oldest_].
  std::vector<CmykLine> readBuffers_;
  size_t oldest_ = 0;
  std::unique_ptr<LineReadAhead> readAhead_;
};

}  // namespace halftone
