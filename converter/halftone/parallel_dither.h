#pragma once
// The dithering of a job's rows on threads of their own. Each row is cut
// into stretches of pixels, one thread to each, all four inks of a pixel
// in the same stretch (white pixels reset all four inks' errors); a row
// too narrow for two stretches of kLeastStretch runs whole on one thread.
//
// The diffusion runs along a row: each pixel's values depend on those of
// the pixel visited before it, and the first pixel of a row on the last of
// the row before. So each thread runs its stretch of a row from a guess (a
// guessed run): a stretch other than the first visited starts kLeadIn
// pixels back in the stretch before it, the first from what the last
// stretch of the row before ended with; two runs of the diffusion from
// different values fall into step within a few pixels as a rule (the
// shares are rounded, the dead zone and white pixels reset; near gamma 0.4
// and in flat mid-tones it takes hundreds).
//
// A guessed run takes the row once its own run and the run of the stretch
// visited before it (whose cells its lead-in reads) are done with the row
// before, on the line those runs made: rows flow through the threads
// without waiting for settling, up to kMostInFlight rows in flight, each
// thread at most a row ahead of the one it follows. Where the rows run the
// same way, its last visit's cell is the next stretch's, so its last plane
// byte waits for that stretch's run. Cells that settling corrects in its
// reach after it read them (it reads those corrected so far) it learns
// once the stretches beside it are settled, and it runs again from the
// first of them, on the true line, until it agrees with its first run
// past the last: so a guessed run, when it is handed on, is the run on the
// true line from its start.
//
// Settling trails behind, on a thread of its own where the threads given
// leave one beside the stretches' (their runs then never stop for it), else
// on whichever thread finds the next stretch in the order of the visits run
// (the chain): most often the true values entering
// a stretch are those its run started from, and there is nothing to do.
// Else it steps the true values through the stretch's first pixels until
// they agree with the guessed run's (or to the end of the stretch, should
// they not); those pixels whose true values differ get their dots again,
// and the cells of the next line they touch are made again from the true
// values (those that then differ from the guessed line are corrections).
// The two cells at a border between two stretches take shares from both:
// the stretch visited second makes them, with the values its lead-in
// guessed for the other side, and settling makes them again should those
// differ from the true ones.
//
// What the exactness rests on:
// - Agreement is permanent while the inputs agree. A row's run reads only
//   the current line (the cell of each pixel it visits) and the noise of
//   its visits, and writes only the next line. So two runs of one row whose
//   four values agree at a pixel agree at every later pixel up to the next
//   one whose cell differs between the lines they read, and add the same
//   shares to the next line from there: nothing either writes can change
//   what the other reads.
// - A guessed run's inputs are its line, its noise, its base line (the line
//   handed in) and its start. Its line is made true where it was not
//   (running again), its base is exact (a line read short takes its missing
//   bytes from the true current line: such a row waits for the row before
//   to settle), and settling checks its start and the values at its first
//   border against the true ones.
// - The rings of kDepth slots (lines handed in, guessed lines, guesses,
//   rows) are safe because a row is taken only once it is settled and a
//   line is handed in only while fewer than kMostInFlight rows are in
//   flight: when a thread takes row r, every row up to r + 1 - kDepth has
//   been taken, and with it every read of what the slots of row r held.
//   A guessed run asserts it. The chain's own two-slot rings (the true
//   cells and the corrections of a row) are written by settling only, read
//   by settling and by the guessed runs of the next row: row r + 2's
//   settling begins after every stretch of row r + 1 is settled, and with
//   them every guessed run of row r + 1 is done.
// - Each plane byte and each cell of a guessed line has one writer per
//   row: the stretch borders lie on whole plane bytes, and each stretch
//   makes the cells between its borders and the two at the border it
//   enters.
//
// Where settling has much to correct (small gammas: runs that never fall
// into step), the chain does most of the work and threads lose to the
// Ditherer alone: once a block of kCheckedRows rows had more than one
// pixel in kMostCorrected corrected, the rest of the job runs whole on one
// thread, from the next line handed in, once the rows before are settled
// (the Ditherer's state taken from the true line and values they end
// with).
//
// The caller hands in the lines in order and takes the dithered rows back
// in the same order.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "converter/halftone/cmyk_line.h"
#include "converter/halftone/dither.h"
#include "converter/halftone/pixel_step.h"
#include "converter/halftone/tone_tables.h"
#include "converter/halftone/wait_point.h"
#include "converter/halftone/worker_thread.h"

namespace halftone {

class ParallelDitherer {
 public:
  // The rings of lines and rows, by row mod kDepth.
  static constexpr uint32_t kDepth = 16;
  // Rows in flight at most: lines handed in and not yet taken back.
  static constexpr uint32_t kMostInFlight = kDepth - 1;
  // The fewest pixels of a stretch: narrower rows get fewer stretches, so
  // that a lead-in and a settling stay a small part of a stretch's run.
  static constexpr int32_t kLeastStretch = 1250;
  // The shortest stretch once its borders are moved down to whole plane bytes.
  static constexpr int32_t kShortestStretch = kLeastStretch - 8;
  // Pixels a guessed run starts before its stretch.
  static constexpr int32_t kLeadIn = 256;
  // A lead-in and the border pixels lie inside the stretch before: a run
  // reads no cell but those its two neighbours make.
  static_assert(kShortestStretch > kLeadIn + 2);
  // The guessed values kept of a stretch's run: its first kHeadKept visits
  // (where it falls into step with the true values) and its last
  // kTailKept (where the true line of the row before may differ, near the
  // border beside it).
  static constexpr int32_t kHeadKept = 256, kTailKept = 64;
  static_assert(kShortestStretch >= kHeadKept + kTailKept);
  // The rows whose corrections are counted together, and the share of
  // their pixels corrected (one in kMostCorrected) beyond which the rest
  // of the job runs whole on one thread: measured on the bench image, the
  // threads were slower than one above about one in 25 (gamma 0.4 and 0.5).
  static constexpr uint32_t kCheckedRows = 64;
  static constexpr uint64_t kMostCorrected = 50;

  // Pre: as for the Ditherer. Up to `threads` threads (at least one), as
  // many as stretches of kLeastStretch pixels fit in the row. The tables
  // must outlive this. Throws std::system_error when a thread cannot be
  // started (none is left running then).
  ParallelDitherer(const ToneTables& tables, int32_t width, int threads, const StartThread& startThread = plainThread);
  ~ParallelDitherer();
  ParallelDitherer(const ParallelDitherer&) = delete;
  ParallelDitherer& operator=(const ParallelDitherer&) = delete;

  // The stretches a row of this width is cut into with this many threads
  // (1: the row runs whole on one thread).
  static int stretchesFor(int32_t width, int threads);

  // Whether another line can be handed in.
  bool hasRoom() const { return fed_.load(std::memory_order_relaxed) - taken() < kMostInFlight; }
  // The buffer of the next line to hand in (width W; swapping its content
  // with another line of the width is fine). Pre: hasRoom().
  CmykLine& lineToFill() { return lines_[fed_.load(std::memory_order_relaxed) % kDepth]; }
  // Hands in the line filled: the line of the next row, which receives the
  // error shares of the row dithered with it. Its bytes from `delivered`
  // on (a short read) are taken from the line being dithered.
  void submitLine(size_t delivered);
  // Rows handed in and not yet taken back.
  uint32_t inFlight() const { return fed_.load(std::memory_order_relaxed) - taken(); }
  // Waits for the oldest row in flight and returns its planes, valid until
  // releaseOldest(). Pre: inFlight() > 0. What failed on a dithering
  // thread is thrown here, after all of them have stopped.
  const PlaneRows& oldestRow();
  void releaseOldest();
  // Whether the oldest row in flight is done (taking it would not wait),
  // or the dithering stopped (taking it throws what failed).
  bool oldestDone() const { return inFlight() > 0 && (rowDone(taken()) || stopping()); }
  // Ends the threads after the stretches in progress; also the
  // destructor's. No row is taken after this.
  void stop();
  // The threads: one per stretch, and settling's own where there is one.
  int threads() const { return static_cast<int>(workers_.size()); }
  int stretches() const { return static_cast<int>(stretches_.size()); }

  // How many pixels of guessed runs were corrected (for the benchmarks;
  // read once the rows are taken).
  uint64_t correctedPixels() const { return corrected_.load(std::memory_order_relaxed); }
  // The row from which the rest of the job ran whole on one thread
  // (UINT32_MAX: none; read once the rows are taken).
  uint32_t wholeFrom() const { return wholeFrom_.load(std::memory_order_relaxed); }

 private:
  using Values = InkValues;
  // The visits of a stretch in a row: pixel first + step k is its k-th
  // visit, k = 0 .. count - 1; the cells it makes of the next line are
  // those of its visits -1 .. count - 2 (and count - 1, count when it is
  // the last visited, up to the row's end).
  struct Visits {
    int32_t first = 0, step = 1, count = 0;
    bool last = false;
    int32_t at(int32_t k) const { return first + step * k; }
    int32_t madeTo() const { return last ? count : count - 2; }
  };
  // Values kept by visit, each ink's in a block of its own and as its
  // offset in the outcome table: stores the compiler leaves as they are
  // (values stored side by side turn the run's chains into vector code; as
  // 64-bit numbers they could be the shares it loads), through one pointer
  // (the run needs its registers), at twice the time otherwise.
  template <size_t kCount>
  class KeptValues {
   public:
    // `lowest`: the value of offset 0.
    void assign(intptr_t lowest, const Values& v) {
      lowest_ = lowest;
      for (size_t i = 0; i < kCount; ++i) writer().set(i, v.c, v.m, v.y, v.k);
    }
    Values operator[](size_t i) const {
      return {lowest_ + offsets_[i], lowest_ + offsets_[kCount + i], lowest_ + offsets_[2 * kCount + i],
              lowest_ + offsets_[3 * kCount + i]};
    }
    struct Writer {
      uint16_t* offsets;
      intptr_t lowest;
      void set(size_t i, intptr_t c, intptr_t m, intptr_t y, intptr_t k) const {
        offsets[i] = static_cast<uint16_t>(c - lowest), offsets[kCount + i] = static_cast<uint16_t>(m - lowest);
        offsets[2 * kCount + i] = static_cast<uint16_t>(y - lowest);
        offsets[3 * kCount + i] = static_cast<uint16_t>(k - lowest);
      }
    };
    Writer writer() { return {offsets_.data(), lowest_}; }

   private:
    intptr_t lowest_ = 0;
    std::array<uint16_t, 4 * kCount> offsets_{};
  };
  // What a stretch's guessed run of a row leaves for settling: in one
  // place what settling looks at first (most stretches need nothing more:
  // the true values they start from are those the run started from), then
  // the values it needs to step through the run.
  struct Guess {
    struct alignas(64) {
      Values start;                // entering its first visit
      std::array<Values, 2> lead;  // the lead-in's values at visits -2 and -1 (white: none)
      std::array<Values, 2> end;   // its values at its last two visits
      // Whether its line had the settled cells of the stretches index - 1,
      // index and index + 1 of the row before, and the visit from which it
      // ran again on the settled line (count: not at all).
      std::array<bool, 3> saw{};
      int32_t rerunFrom = 0;
    } first;
    KeptValues<kHeadKept> head;  // visits 0 .. kHeadKept - 1
    KeptValues<kTailKept> tail;  // visits count - kTailKept .. count - 1
  };
  struct alignas(64) Stretch {
    int32_t first = 0, end = 0;    // its pixels, first .. end - 1
    std::vector<uint8_t> next;     // its run's next line, cells 0 .. W
    std::vector<uint8_t> current;  // its line with the settled cells where they differ, cells 0 .. W
    std::vector<uint8_t> base;     // a base line read short, with the bytes it left out, cells 0 .. W
    std::vector<Guess> guesses;    // by row mod kDepth
    std::vector<int32_t> places;   // scratch: visits whose cell settling corrected
    PlaneRows planes;              // its run's dots, copied into the row's at the end
    // Rows whose guessed run is done: its dots in the row's planes, its
    // cells in the row's guessed line, its guess kept.
    alignas(64) std::atomic<uint32_t> scanned{0};
    // Rows settled (the chain's).
    alignas(64) std::atomic<uint32_t> settled{0};
  };
  struct alignas(64) Worker {
    std::thread thread;
  };
  // Settling's own state, held by the thread that has the chain.
  struct Chain {
    std::array<Values, 2> before;     // true values of visits -2 and -1 of the next stretch
    Values entering;                  // true values entering its first visit
    std::vector<Values> truth;        // true values of the visits stepped, by visit
    std::vector<uint32_t> steppedIn;  // by visit: the task that stepped it
    std::vector<int32_t> changed;     // visits whose true values differ from the guess
    // By stretch and row mod 2: the cells settling found differing, from .. to - 1.
    std::vector<std::array<std::pair<int32_t, int32_t>, 2>> differing;
    uint64_t blockCorrected = 0;  // pixels corrected in the rows of the block so far
  };

  // Dithers the rows from `from` on whole on this thread, in place in the
  // lines handed in, `before` the current line of the first.
  void runWhole(Ditherer& ditherer, uint32_t from, const CmykLine& before);
  // The rest of the job whole on one thread, from row `from` (stretch 0's
  // thread, once every stretch has left its rows).
  void runRest(uint32_t from);
  // Settling on a thread of its own, where the threads leave one spare.
  void runSettling();
  void runStretch(size_t index);
  bool scanReady(size_t index, uint32_t row) const;
  // Whether settling has passed stretch `index` of the row.
  bool settledThrough(size_t index, uint32_t row) const;
  // The cells of the row's next line that stretch `index` makes, from .. to - 1.
  std::pair<int32_t, int32_t> madeCells(size_t index, uint32_t row) const;
  // Appends the visits (of `visits`, below `limit`) whose cell of the row's
  // current line settling corrected among cells from .. to - 1, in the
  // order of the visits.
  void findPlaces(uint32_t row, const Visits& visits, int32_t limit, std::pair<int32_t, int32_t> cells,
                  std::vector<int32_t>& places) const;
  bool differs(uint32_t row, int32_t c) const;
  // Whether any of the row's next line's cells from .. to - 1 differ.
  bool anyDiffers(uint32_t row, int32_t from, int32_t to) const;
  Visits visitsOf(size_t index, uint32_t row) const;
  // The row's noise: entry k is the noise of the row's k-th visit.
  const int32_t* rowNoise(uint32_t row) const { return tables_.rowNoise(tables_.noiseIndexOfRow(row)); }
  // Which visit of its row pixel x is (every third row right to left).
  int32_t visitOf(bool reverse, int32_t x) const { return reverse ? width_ - 1 - x : x - 1; }
  // The stretch visited `order`-th in `row`.
  size_t stretchAt(uint32_t row, size_t order) const {
    return runsRightToLeft(row) ? stretches_.size() - 1 - order : order;
  }
  // Cell c of the row's current line as the guessed runs read it, and as
  // it truly is (the row's first: blank).
  const uint8_t* guessedCurrent(uint32_t row) const;
  uint32_t trueCurrentCell(uint32_t row, int32_t c) const;
  // The next line's cells from .. to - 1 before any share: the line handed
  // in with the row, the bytes a short read left out taken from the row's
  // true current line; into `into`, indexed by cell.
  void baseCells(uint32_t row, int32_t from, int32_t to, uint8_t* into) const;
  // The guessed values the stretch start from in the row: from the lead-in
  // (whose last two values go into `lead`), or for the first stretch
  // visited what the row before guessed it ended with.
  template <bool kHoldValues>
  Values guessedStart(size_t index, uint32_t row, const Visits& visits, const uint8_t* current,
                      std::array<Values, 2>& lead) const;
  template <bool kReverse, bool kHoldValues>
  void scanStretch(size_t index, uint32_t row);

  // Settles the stretches whose guessed runs are done, in the order of the
  // visits, on whichever thread gets the chain; returns at once when
  // another thread has it.
  void advanceChain();
  bool taskReady(uint64_t task) const;
  template <bool kHoldValues>
  void settle(uint32_t row, size_t order);

  uint32_t taken() const { return taken_.load(std::memory_order_relaxed); }
  bool rowDone(uint32_t row) const;
  bool stopping() const { return stopping_.load(std::memory_order_seq_cst); }
  void fail(std::exception_ptr failure);

  const DiffusionTables tables_;
  const int32_t width_;
  const Values white_;
  std::vector<CmykLine> lines_;    // handed in, by row mod kDepth
  std::vector<size_t> delivered_;  // by row mod kDepth
  std::vector<PlaneRows> rows_;    // by row mod kDepth
  std::vector<CmykLine> guessed_;  // the guessed runs' next lines, by row mod kDepth
  CmykLine blank_;                 // the current line of the first row
  std::array<CmykLine, 2> truth_;  // by row mod 2: the true next line where it differs from the guessed one
  // By row mod 2: the cells that differ, one bit each (settling writes
  // them, guessed runs read those of stretches settled).
  std::array<std::unique_ptr<std::atomic<uint64_t>[]>, 2> differs_;
  size_t differsWords_ = 0;
  std::vector<std::unique_ptr<Stretch>> stretches_;  // from left to right
  std::vector<std::unique_ptr<Worker>> workers_;
  std::unique_ptr<Ditherer> whole_;  // one stretch: the Ditherer on the lines in place, on one thread
  bool settler_ = false;  // settling has a thread of its own: the others leave it to that one
  std::unique_ptr<Ditherer> rest_;   // the rest of the job on one thread (runRest's)
  CmykLine restBefore_;              // the true current line of the first row of the rest
  Chain chain_;

  alignas(64) std::atomic<uint32_t> fed_{0};      // lines handed in
  alignas(64) std::atomic<uint32_t> taken_{0};    // rows taken back (the caller's)
  alignas(64) std::atomic<uint64_t> chainAt_{0};  // stretches settled (row x stretches + order)
  std::atomic<bool> chainHeld_{false};
  std::atomic<uint32_t> settled_{0};  // rows settled, every stretch
  std::atomic<uint64_t> corrected_{0};
  // The rows the caller waits for while asleep, else UINT32_MAX.
  alignas(64) std::atomic<uint32_t> wantedRows_{UINT32_MAX};
  std::atomic<bool> stopping_{false};
  // Settling asks for the rest on one thread; the caller then makes the
  // next line handed in its first row.
  std::atomic<bool> wholeWanted_{false};
  std::atomic<uint32_t> wholeFrom_{UINT32_MAX};
  std::mutex failureMutex_;
  std::exception_ptr failure_;
  WaitPoint workersWait_, callerWait_;
};

}  // namespace halftone
