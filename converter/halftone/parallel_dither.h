#pragma once
// The dithering of a job's rows on threads of their own. Each row is cut
// into stretches of pixels, one thread to each, all four inks of a pixel
// in the same stretch (white pixels reset all four inks' errors); a thread
// takes its stretch of the next row as soon as the stretches beside it
// have made their part of that row's line.
//
// The diffusion runs along a row: each pixel's values depend on those of
// the pixel visited before it. A stretch other than the first visited
// starts from a guess a little way back in the stretch before it; two runs
// of the diffusion from different values fall into step within a few
// pixels (the shares are rounded, the dead zone and white pixels reset),
// and once a pixel's four values agree the two runs are the same for good.
// So the stretches are settled in the order of the visits: the true values
// at the end of one stretch are carried into the next and stepped on
// through its first pixels until they agree with its guessed run; the run
// is made again from them up to there (or over the whole stretch, should
// they not agree soon), and the true values at its end are then its own
// run's. Each thread settles its own stretch, on its own data, once the
// stretch visited before it has handed over its true values.
//
// Each run adds its shares straight into the stretch's own copy of the
// next line, as the Ditherer does; a run made again makes the cells that
// its corrected pixels touched. The two cells at a border between two
// stretches take shares from both: the stretch settled second makes them,
// from the values at the ends of both. The bytes are the Ditherer's, row by
// row, however soon the runs fall into step.
//
// The caller hands in the lines in order and takes the dithered rows back
// in the same order.
//
// What the exactness rests on:
// - Agreement is permanent. A row's run reads only the current line (the
//   cell of each pixel it visits) and the noise of its visits, and writes
//   only the next line. So two runs of one row over the same current line
//   whose four values agree at a pixel take the same inputs from there on
//   and agree at every later pixel, and add the same shares to the next
//   line from there on: nothing either writes can change what the other
//   reads.
// - The rings of two slots (the current line of a row and the values a
//   stretch hands over, both by row mod 2) are safe because each stretch
//   takes a row only once both its neighbours have made the row before:
//   when it writes slot r mod 2 for row r, they have finished row r - 1,
//   and with it every read of what the slot held (row r - 2's values, row
//   r - 1's current line, whose cells only they and it read: a lead-in lies
//   inside the neighbour's stretch). The first stretch visited in a row
//   reads the values the last one of the row before handed over; it does
//   so before it settles, and the settling of row r + 1 cannot begin until
//   the chain of row r has passed it. Settling asserts the neighbours'
//   rows, so that relaxing the wait fails loudly.
// - The border cells have one writer per row: the stretch settled second
//   at that border, from the true values of both sides.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "converter/halftone/cmyk_line.h"
#include "converter/halftone/dither.h"
#include "converter/halftone/pixel_step.h"
#include "converter/halftone/tone_tables.h"
#include "converter/halftone/worker_thread.h"

namespace halftone {

// Threads wait for one another here: a spin first (most waits between the
// threads of a row are short), then asleep until woken. Whatever a ready()
// reads is stored with sequential consistency before wake(), and read so:
// a waiter counts itself in before its last look, so that either it sees
// the change or the waker sees it and wakes it. Waking costs one load
// while nobody sleeps.
class WaitPoint {
 public:
  // Up to `spins` looks, no sleep: whether ready() holds.
  template <typename Ready>
  bool spin(Ready ready, int spins);
  // Returns once ready() holds: up to `spins` looks, then asleep.
  template <typename Ready>
  void wait(Ready ready, int spins);
  // After a change that may make some ready() hold.
  void wake() {
    if (sleepers_.load(std::memory_order_seq_cst) > 0) wakeSleepers();
  }

 private:
  void wakeSleepers();

  std::atomic<uint32_t> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable woken_;
};

class ParallelDitherer {
 public:
  // The rings of lines and rows, by row mod kDepth.
  static constexpr uint32_t kDepth = 16;
  // Rows in flight at most: lines handed in and not yet taken back. A row
  // in flight holds two lines of the ring, its own and (on one thread, as
  // its current line) the one before, so the oldest row's stays intact.
  static constexpr uint32_t kMostInFlight = kDepth - 1;
  // The fewest pixels of a stretch: narrower rows get fewer threads.
  static constexpr int32_t kLeastStretch = 256;
  // The shortest stretch once its borders are moved down to whole plane bytes.
  static constexpr int32_t kShortestStretch = kLeastStretch - 8;
  // Pixels a guessed run starts before its stretch.
  static constexpr int32_t kLeadIn = 64;
  // A lead-in and the border pixel lie inside the stretch before: a run
  // reads no cell but those its two neighbours make.
  static_assert(kShortestStretch > kLeadIn + 1);
  // The most pixels at the start of a guessed run kept to be settled (all
  // but the last kTailRoom of a shorter stretch): a run not in step with the
  // true one by then is run again from the true values.
  static constexpr int32_t kMostKept = 512;
  // The visits of a stretch after the kept ones: room for the head run's
  // last plane byte (up to 7 visits more), the tail run's (its last 3
  // visits and up to 7 before them) and a byte to spare.
  static constexpr int32_t kTailRoom = 24;
  static_assert(kShortestStretch > kTailRoom);

  // Pre: as for the Ditherer. `threads` threads (at least one), as many as
  // stretches of kLeastStretch pixels fit in the row. The tables
  // must outlive this. Throws std::system_error when a thread cannot be
  // started (none is left running then).
  ParallelDitherer(const ToneTables& tables, int32_t width, int threads, const StartThread& startThread = plainThread);
  ~ParallelDitherer();
  ParallelDitherer(const ParallelDitherer&) = delete;
  ParallelDitherer& operator=(const ParallelDitherer&) = delete;

  // Whether another line can be handed in.
  bool hasRoom() const { return fed_.load(std::memory_order_relaxed) - taken_ < kMostInFlight; }
  // The buffer of the next line to hand in (width W; swapping its content
  // with another line of the width is fine). Pre: hasRoom().
  CmykLine& lineToFill() { return lines_[fed_.load(std::memory_order_relaxed) % kDepth]; }
  // Hands in the line filled: the line of the next row, which receives the
  // error shares of the row dithered with it. Its bytes from `delivered`
  // on (a short read) are taken from the line being dithered.
  void submitLine(size_t delivered);
  // Rows handed in and not yet taken back.
  uint32_t inFlight() const { return fed_.load(std::memory_order_relaxed) - taken_; }
  // Waits for the oldest row in flight and returns its planes, valid until
  // releaseOldest(). Pre: inFlight() > 0. What failed on a dithering
  // thread is thrown here, after all of them have stopped.
  const PlaneRows& oldestRow();
  void releaseOldest() { ++taken_; }
  // Ends the threads after the stretches in progress; also the
  // destructor's. No row is taken after this.
  void stop();
  int threads() const { return static_cast<int>(workers_.size()); }
  int stretches() const { return static_cast<int>(stretches_.size()); }

  // How many pixels of guessed runs were corrected (for the benchmarks;
  // read once the rows are taken).
  uint64_t correctedPixels() const;

 private:
  using Values = InkValues;
  struct alignas(64) Stretch {
    int32_t first = 0, end = 0;        // its pixels, first .. end - 1
    int32_t cellFrom = 0, cellTo = 0;  // the cells of the next line it makes, cellFrom .. cellTo - 1
    // Whole lines of cells -1 .. W, so that cell x is at line(...) + 4x:
    std::vector<uint8_t> next;    // its next line (its own cells and their neighbours)
    int32_t kept = 0;             // the visits of a guessed run kept
    std::vector<Values> guess;    // its run's values of visits 0 .. kept
    std::vector<uint8_t> remade;  // its run made again over its first visits; a border cell's scratch
    static uint8_t* line(std::vector<uint8_t>& cells) { return cells.data() + 4; }
    Values beforeLast, endValues;  // its run's values of the last two visits
    // Handed over to the stretches beside it (its own cache line): the
    // rows settled; by row mod 2, stored before the count, the true values
    // of its two pixels at either end (first, first + 1; end - 2, end - 1),
    // its last visit among them.
    struct alignas(64) Handover {
      std::atomic<uint32_t> settled{0};
      std::array<std::array<Values, 2>, 2> low{}, high{};
    } handover;
    // The rows whose next line has its part from the stretch (after they
    // are settled): the cells between its borders, and the two at the
    // border with the stretch settled before it.
    alignas(64) std::atomic<uint32_t> made{0};
  };
  struct alignas(64) Worker {
    uint64_t corrected = 0;         // pixels it corrected
    std::atomic<uint32_t> done{0};  // rows finished (one thread, whole rows)
    std::thread thread;
  };

  void runWhole(Worker& worker);
  void runStretch(Worker& worker, size_t index);
  // The row's noise: entry k is the noise of the row's k-th visit.
  const int32_t* rowNoise(uint32_t row) const;
  // Which visit of its row pixel x is (every third row right to left).
  int32_t visitOf(bool reverse, int32_t x) const { return reverse ? width_ - 1 - x : x - 1; }
  // The next line's cells from .. to - 1 before any share: the line handed
  // in with the row, the bytes a short read left out taken from the row's
  // current line; into `into`, indexed by cell.
  void baseCells(uint32_t row, int32_t from, int32_t to, uint8_t* into) const;
  // Cell c of the row's next line into `into` (indexed by cell), from its
  // base and the values of the pixel visited before c, of c and of the
  // pixel visited after it, made in `scratch` (a line, indexed by cell).
  void makeCell(uint32_t row, bool reverse, int32_t c, const Values& before, const Values& below, const Values& after,
                uint8_t* scratch, uint8_t* into) const;
  // The true values where a settled stretch ended the row (its last visit).
  static const Values& endOf(const Stretch& stretch, uint32_t row) {
    const auto& handover = stretch.handover;
    return runsRightToLeft(row) ? handover.low[row % 2][0] : handover.high[row % 2][1];
  }
  // The values a guessed run of the stretch starts from.
  template <bool kReverse, bool kHoldValues>
  Values guessedStart(const Stretch& stretch, uint32_t row) const;
  // A run over the stretch from `values`: its dots, its next line's cells,
  // the values kept for settling.
  template <bool kReverse, bool kHoldValues>
  void scanStretch(Stretch& stretch, uint32_t row, Values values);
  // The true values entering the row's first pixel, once the row before
  // is settled; nullopt before.
  std::optional<Values> entering(uint32_t row) const;
  template <bool kReverse, bool kHoldValues>
  void settleStretch(Worker& worker, Stretch& stretch, size_t index, uint32_t row, Values values);

  // Whether the stretches beside stretch `index` have made `rows` rows.
  bool neighboursMade(size_t index, uint32_t rows) const;
  // Whether the row is settled (finished, with one thread).
  bool rowDone(uint32_t row) const;
  bool stopping() const { return stopping_.load(std::memory_order_seq_cst); }
  void fail(std::exception_ptr failure);
  // The stretch visited `order`-th in `row` (every third row right to left).
  size_t stretchAt(uint32_t row, size_t order) const {
    return runsRightToLeft(row) ? stretches_.size() - 1 - order : order;
  }

  const DiffusionTables tables_;
  const int32_t width_;
  std::vector<CmykLine> lines_;                      // by row mod kDepth
  std::vector<size_t> delivered_;                    // by row mod kDepth
  std::vector<PlaneRows> rows_;                      // by row mod kDepth
  CmykLine blank_;                                   // the current line of the first row (one thread)
  std::vector<std::unique_ptr<Stretch>> stretches_;  // from left to right
  std::vector<std::unique_ptr<Worker>> workers_;
  // By row mod 2: the current line of the row. The stretches make the
  // next row's while they settle a row; the row after reads it.
  std::array<CmykLine, 2> current_;
  std::unique_ptr<Ditherer> whole_;  // one thread: the Ditherer on the lines in place

  alignas(64) std::atomic<uint32_t> fed_{0};  // lines handed in
  alignas(64) uint32_t taken_ = 0;            // rows taken back (the caller's own)
  // The rows the caller waits for while asleep, else UINT32_MAX.
  alignas(64) std::atomic<uint32_t> wantedRows_{UINT32_MAX};
  std::atomic<bool> stopping_{false};
  std::mutex failureMutex_;
  std::exception_ptr failure_;
  WaitPoint workersWait_, callerWait_;
};

}  // namespace halftone
