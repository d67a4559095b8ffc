#include "converter/halftone/parallel_dither.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "converter/halftone/pixel_step.h"

namespace halftone {
namespace {

// Looks of a wait before it sleeps, some tens of microseconds: longer
// than a row or a stretch takes, shorter than a sleep and a wake would.
constexpr int kWorkerSpins = 4000;
constexpr int kCallerSpins = 4000;

const DiffusionTables::Shares& sharesOf(intptr_t value) { return DiffusionTables::outcome(value)->forward; }

// Adds share n (1 behind, 2 below, 3 ahead) of a pixel's four values to
// the four bytes of a cell, each held in 0..255.
void addShares(uint8_t* cell, const InkValues& values, size_t n) {
  const intptr_t inks[4] = {values.c, values.m, values.y, values.k};
  for (size_t ink = 0; ink < 4; ++ink) {
    const DiffusionTables::Shares& s = sharesOf(inks[ink]);
    cell[ink] = static_cast<uint8_t>(std::clamp(cell[ink] + s.up[n] - s.down[n], 0, 255));
  }
}

}  // namespace

int ParallelDitherer::stretchesFor(int32_t width, int threads) {
  const int32_t visits = std::max(width - 1, int32_t{0});
  return std::clamp(std::min(std::clamp(threads, 1, 64), static_cast<int>(visits / kLeastStretch)), 1, 64);
}

ParallelDitherer::ParallelDitherer(const ToneTables& tables, int32_t width, int threads, const StartThread& startThread)
    : tables_(tables, width),
      width_(width),
      white_(whiteValues(tables_)),
      lines_(kDepth, CmykLine(width)),
      delivered_(kDepth, 0),
      rows_(kDepth, PlaneRows((width + 7) / 8)),
      blank_(width) {
  const int count = stretchesFor(width, threads);
  if (count < 2) {
    whole_ = std::make_unique<Ditherer>(tables, width);
    workers_.push_back(std::make_unique<Worker>());
  } else {
    // Stretches of at least kLeastStretch pixels, their borders on whole
    // plane bytes, so that each byte of a plane has one writer.
    const int32_t visits = width - 1;
    for (int i = 0; i < count; ++i) {
      auto stretch = std::make_unique<Stretch>();
      stretch->first = i == 0 ? 1 : (1 + static_cast<int32_t>(static_cast<int64_t>(visits) * i / count)) / 8 * 8;
      stretches_.push_back(std::move(stretch));
    }
    int32_t longest = 0;
    for (size_t i = 0; i < stretches_.size(); ++i) {
      Stretch& stretch = *stretches_[i];
      stretch.end = i + 1 < stretches_.size() ? stretches_[i + 1]->first : width;
      longest = std::max(longest, stretch.end - stretch.first);
      stretch.next.assign(4 * (static_cast<size_t>(width) + 1), 0);
      stretch.current.assign(4 * (static_cast<size_t>(width) + 1), 0);
      stretch.base.assign(4 * (static_cast<size_t>(width) + 1), 0);
      stretch.places.reserve(static_cast<size_t>(stretch.end - stretch.first));
      stretch.planes = PlaneRows((width + 7) / 8);
      stretch.guesses.resize(kDepth);
      for (Guess& guess : stretch.guesses) {
        guess.head.assign(tables_.value(DiffusionTables::kMinValue), white_);
        guess.tail.assign(tables_.value(DiffusionTables::kMinValue), white_);
      }
    }
    guessed_.assign(kDepth, CmykLine(width));
    for (auto& line : truth_) line = CmykLine(width);
    differsWords_ = (static_cast<size_t>(width) + 1 + 63) / 64;
    for (auto& bits : differs_) {
      bits = std::make_unique<std::atomic<uint64_t>[]>(differsWords_);
      for (size_t w = 0; w < differsWords_; ++w) bits[w].store(0, std::memory_order_relaxed);
    }
    chain_.truth.assign(static_cast<size_t>(longest), white_);
    chain_.steppedIn.assign(static_cast<size_t>(longest), UINT32_MAX);
    chain_.changed.reserve(static_cast<size_t>(longest) + 2);
    chain_.differing.assign(stretches_.size(), {std::pair{0, 0}, std::pair{0, 0}});
    chain_.before = {white_, white_};
    chain_.entering = white_;
    for (int i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
    if (count < threads) {
      settler_ = true;
      workers_.push_back(std::make_unique<Worker>());
    }
    // A white pixel adds nothing to the next line; made again, its cells
    // take the shares of values 0, which must then be 0.
    assert((sharesOf(tables_.value(0)).up == std::array<uint8_t, 4>{} &&
            sharesOf(tables_.value(0)).down == std::array<uint8_t, 4>{}));
  }
  try {
    for (size_t i = 0; i < workers_.size(); ++i)
      workers_[i]->thread = startThread([this, i] {
        try {
          if (whole_) {
            runWhole(*whole_, 0, blank_);
          } else if (i == stretches_.size()) {
            runSettling();
          } else {
            runStretch(i);
          }
        } catch (...) {
          fail(std::current_exception());
        }
      });
  } catch (...) {
    stop();
    throw;
  }
}

ParallelDitherer::~ParallelDitherer() { stop(); }

void ParallelDitherer::stop() {
  stopping_.store(true, std::memory_order_seq_cst);
  workersWait_.wake();
  callerWait_.wake();
  for (auto& worker : workers_)
    if (worker->thread.joinable()) worker->thread.join();
}

void ParallelDitherer::fail(std::exception_ptr failure) {
  {
    std::lock_guard lock(failureMutex_);
    if (!failure_) failure_ = failure;
  }
  stopping_.store(true, std::memory_order_seq_cst);
  workersWait_.wake();
  callerWait_.wake();
}

bool ParallelDitherer::rowDone(uint32_t row) const { return settled_.load(std::memory_order_seq_cst) > row; }

void ParallelDitherer::submitLine(size_t delivered) {
  assert(hasRoom());
  const uint32_t row = fed_.load(std::memory_order_relaxed);
  delivered_[row % kDepth] = delivered;
  // The rest on one thread from this row: known to every thread that sees
  // the line handed in.
  if (wholeWanted_.load(std::memory_order_seq_cst) && wholeFrom_.load(std::memory_order_relaxed) == UINT32_MAX)
    wholeFrom_.store(row, std::memory_order_seq_cst);
  fed_.store(row + 1, std::memory_order_seq_cst);
  workersWait_.wake();
}

const PlaneRows& ParallelDitherer::oldestRow() {
  assert(inFlight() > 0);
  const uint32_t row = taken();
  // The caller settles what it can while it waits.
  const auto ready = [&] {
    if (!whole_ && !settler_ && !rowDone(row)) advanceChain();
    return rowDone(row) || stopping();
  };
  if (!callerWait_.spin(ready, kCallerSpins)) {
    // Asleep, the caller is woken once half the rows in flight are done,
    // not once per row.
    const uint32_t wanted = std::min(fed_.load(std::memory_order_relaxed), row + kDepth / 2);
    wantedRows_.store(wanted, std::memory_order_seq_cst);
    callerWait_.wait([&] { return rowDone(wanted - 1) || stopping(); }, 0);
    wantedRows_.store(UINT32_MAX, std::memory_order_seq_cst);
  }
  if (!rowDone(row)) {
    // Stopped early: a failure, or stop() called before.
    stop();
    if (failure_) std::rethrow_exception(failure_);
    throw std::logic_error("a row was asked for after the dithering stopped");
  }
  return rows_[row % kDepth];
}

void ParallelDitherer::releaseOldest() { taken_.store(taken() + 1, std::memory_order_relaxed); }

// One thread: the Ditherer's own loop, the line handed in becoming the
// next line in place and the one before it the current line.
void ParallelDitherer::runWhole(Ditherer& ditherer, uint32_t from, const CmykLine& before) {
  for (uint32_t row = from;; ++row) {
    workersWait_.wait([&] { return fed_.load(std::memory_order_seq_cst) > row || stopping(); }, kWorkerSpins);
    if (stopping()) return;
    CmykLine& next = lines_[row % kDepth];
    const CmykLine& current = row == from ? before : lines_[(row - 1) % kDepth];
    const size_t delivered = delivered_[row % kDepth];
    const size_t lineBytes = 4 * static_cast<size_t>(std::max(width_, int32_t{0}));
    if (delivered < lineBytes) std::memcpy(next.data() + delivered, current.data() + delivered, lineBytes - delivered);
    ditherer.diffuseRow(current, next, rows_[row % kDepth]);
    settled_.store(row + 1, std::memory_order_seq_cst);
    if (row + 1 >= wantedRows_.load(std::memory_order_seq_cst)) callerWait_.wake();
  }
}

void ParallelDitherer::runSettling() {
  for (;;) {
    workersWait_.wait([&] { return taskReady(chainAt_.load(std::memory_order_seq_cst)) || stopping(); }, kWorkerSpins);
    if (stopping()) return;
    advanceChain();
  }
}

void ParallelDitherer::runRest(uint32_t from) {
  // The rows before settle as they would (every stretch has run them, and
  // settles what it can after each run); this thread helps while it spins.
  const auto settledBefore = [&] { return settled_.load(std::memory_order_seq_cst) >= from || stopping(); };
  if (!workersWait_.spin(
          [&] {
            advanceChain();
            return settledBefore();
          },
          kWorkerSpins))
    workersWait_.wait(settledBefore, 0);
  if (stopping()) return;
  // No stretch touches a row from `from` on, nor settling (no stretch ran
  // them): the row's true current line, and the values the row before
  // ended with, for the Ditherer to go on from.
  restBefore_ = CmykLine(width_);
  for (int32_t c = 0; c <= width_; ++c) {
    const uint32_t cell = trueCurrentCell(from, c);
    std::memcpy(restBefore_.data() + 4 * static_cast<size_t>(c), &cell, 4);
  }
  rest_ = std::make_unique<Ditherer>(tables_.tones(), width_);
  DitherState& state = rest_->state();
  const Values& end = chain_.before[1];
  state.rowCounter = static_cast<int16_t>(from % 3);
  state.carried = {tables_.errorOf(end.c), tables_.errorOf(end.m), tables_.errorOf(end.y), tables_.errorOf(end.k)};
  state.noiseIndex = static_cast<int16_t>(tables_.noiseIndexOfRow(from));
  runWhole(*rest_, from, restBefore_);
}

// A guessed run may start once its line is handed in and the runs it reads
// from are done with the row before: its own and that of the stretch
// visited before it (its lead-in's cells); the first visited starts from
// what the last one of the row before ended with. A line read short takes
// bytes from the true current line, which needs the row before settled.
bool ParallelDitherer::scanReady(size_t index, uint32_t row) const {
  if (fed_.load(std::memory_order_seq_cst) <= row) return false;
  // The rest runs on one thread from here: the stretch leaves it (and
  // looks at nothing of the row, whose slots may soon be the next rows').
  if (row == 0 || row >= wholeFrom_.load(std::memory_order_seq_cst)) return true;
  if (stretches_[index]->scanned.load(std::memory_order_seq_cst) < row) return false;
  const bool reverse = runsRightToLeft(row);
  const size_t before = stretchAt(row, 0) == index ? stretchAt(row - 1, stretches_.size() - 1)
                        : reverse                  ? index + 1
                                                   : index - 1;
  if (stretches_[before]->scanned.load(std::memory_order_seq_cst) < row) return false;
  const bool short_ = delivered_[row % kDepth] < 4 * static_cast<size_t>(width_);
  return !short_ || settled_.load(std::memory_order_seq_cst) >= row;
}

bool ParallelDitherer::settledThrough(size_t index, uint32_t row) const {
  return stretches_[index]->settled.load(std::memory_order_seq_cst) > row;
}

std::pair<int32_t, int32_t> ParallelDitherer::madeCells(size_t index, uint32_t row) const {
  const Stretch& stretch = *stretches_[index];
  const int32_t shift = runsRightToLeft(row) ? 1 : -1;
  return {index == 0 ? 0 : stretch.first + shift, index + 1 == stretches_.size() ? width_ + 1 : stretch.end + shift};
}

bool ParallelDitherer::differs(uint32_t row, int32_t c) const {
  const auto cell = static_cast<size_t>(c);
  return (differs_[row % 2][cell / 64].load(std::memory_order_relaxed) >> (cell % 64) & 1) != 0;
}

bool ParallelDitherer::anyDiffers(uint32_t row, int32_t from, int32_t to) const {
  const std::atomic<uint64_t>* const bits = differs_[row % 2].get();
  for (int32_t word = from / 64; from < to && word <= (to - 1) / 64; ++word) {
    uint64_t set = bits[word].load(std::memory_order_relaxed);
    if (word == from / 64) set &= ~uint64_t{0} << (from % 64);
    if (word == (to - 1) / 64 && to % 64 != 0) set &= ~(~uint64_t{0} << (to % 64));
    if (set != 0) return true;
  }
  return false;
}

void ParallelDitherer::findPlaces(uint32_t row, const Visits& visits, int32_t limit, std::pair<int32_t, int32_t> cells,
                                  std::vector<int32_t>& places) const {
  if (row == 0) return;
  const int32_t low = std::max(cells.first, std::min(visits.at(0), visits.at(visits.count - 1)));
  const int32_t high = std::min(cells.second, std::max(visits.at(0), visits.at(visits.count - 1)) + 1);
  const size_t from = places.size();
  const std::atomic<uint64_t>* const bits = differs_[(row - 1) % 2].get();
  for (int32_t word = low / 64; low < high && word <= (high - 1) / 64; ++word)
    for (uint64_t set = bits[word].load(std::memory_order_relaxed); set != 0; set &= set - 1) {
      const int32_t x = 64 * word + __builtin_ctzll(set);
      const int32_t k = (x - visits.first) * visits.step;
      if (x >= low && x < high && k < limit) places.push_back(k);
    }
  if (visits.step < 0) std::reverse(places.begin() + static_cast<ptrdiff_t>(from), places.end());
}

// One stretch, row after row: each thread keeps to its stretch, so that
// the stretch's lines and values stay in its core's caches.
void ParallelDitherer::runStretch(size_t index) {
  Stretch& stretch = *stretches_[index];
  const bool holdValues = tables_.valuesCanLeaveTable();
  for (uint32_t row = 0;; ++row) {
    workersWait_.wait([&] { return scanReady(index, row) || stopping(); }, kWorkerSpins);
    if (stopping()) return;
    if (row >= wholeFrom_.load(std::memory_order_seq_cst)) {
      if (index == 0) runRest(row);
      return;
    }
    // The slots of this row were last used by row - kDepth, taken with
    // every row up to row + 1 - kDepth before the line of this one could
    // be handed in.
    assert(taken() + kDepth >= row + 2);
    if (runsRightToLeft(row)) {
      if (holdValues) scanStretch<true, true>(index, row);
      else scanStretch<true, false>(index, row);
    } else {
      if (holdValues) scanStretch<false, true>(index, row);
      else scanStretch<false, false>(index, row);
    }
    stretch.scanned.store(row + 1, std::memory_order_seq_cst);
    workersWait_.wake();
    if (!settler_) advanceChain();
  }
}

ParallelDitherer::Visits ParallelDitherer::visitsOf(size_t index, uint32_t row) const {
  const Stretch& stretch = *stretches_[index];
  const bool reverse = runsRightToLeft(row);
  Visits visits;
  visits.first = reverse ? stretch.end - 1 : stretch.first;
  visits.step = reverse ? -1 : 1;
  visits.count = stretch.end - stretch.first;
  visits.last = index == (reverse ? 0 : stretches_.size() - 1);
  return visits;
}

const uint8_t* ParallelDitherer::guessedCurrent(uint32_t row) const {
  return row == 0 ? blank_.data() : guessed_[(row - 1) % kDepth].data();
}

uint32_t ParallelDitherer::trueCurrentCell(uint32_t row, int32_t c) const {
  if (row == 0) return 0;
  const auto cell = static_cast<size_t>(c);
  return loadCell((differs(row - 1, c) ? truth_[(row - 1) % 2].data() : guessed_[(row - 1) % kDepth].data()) +
                  4 * cell);
}

void ParallelDitherer::baseCells(uint32_t row, int32_t from, int32_t to, uint8_t* into) const {
  const uint8_t* line = lines_[row % kDepth].data();
  const size_t delivered = delivered_[row % kDepth];
  const size_t lineBytes = 4 * static_cast<size_t>(width_);
  const size_t byteFrom = 4 * static_cast<size_t>(from), byteTo = 4 * static_cast<size_t>(to);
  std::memcpy(into + byteFrom, line + byteFrom, byteTo - byteFrom);
  for (size_t at = std::max(delivered, byteFrom); at < std::min(lineBytes, byteTo); ++at) {
    const uint32_t cell = trueCurrentCell(row, static_cast<int32_t>(at / 4));
    into[at] = static_cast<uint8_t>(cell >> (8 * (at % 4)));
  }
}

// A stretch other than the first visited starts from 0, kLeadIn pixels back
// (or at the row's first pixel), through the guessed current line's cells
// there; the first from the values the guessed run of the row before ended
// with, where that run is done, else from 0.
template <bool kHoldValues>
ParallelDitherer::Values ParallelDitherer::guessedStart(size_t index, uint32_t row, const Visits& visits,
                                                        const uint8_t* current, std::array<Values, 2>& lead) const {
  lead = {white_, white_};
  const bool reverse = visits.step < 0;
  const bool firstVisited = index == (reverse ? stretches_.size() - 1 : 0);
  if (firstVisited) {
    if (row == 0) return white_;
    const Stretch& before = *stretches_[stretchAt(row - 1, stretches_.size() - 1)];
    assert(before.scanned.load(std::memory_order_seq_cst) >= row);
    const Values end = before.guesses[(row - 1) % kDepth].first.end[1];
    return Values{tables_.carriedValue(end.c), tables_.carriedValue(end.m), tables_.carriedValue(end.y),
                  tables_.carriedValue(end.k)};
  }
  const int32_t leadIn = std::min(kLeadIn, reverse ? width_ - 1 - visits.first : visits.first - 1);
  const int32_t* const noise = rowNoise(row);
  Values values = white_;
  for (int32_t k = -leadIn; k < 0; ++k) {
    const int32_t x = visits.at(k);
    values = stepPixel<kHoldValues>(tables_, loadCell(current + 4 * x), noise[visitOf(reverse, x)], values);
    if (k >= -2) lead[static_cast<size_t>(k + 2)] = values;
  }
  return values;
}

// The guessed run of a stretch: its dots, the cells it makes of the row's
// guessed line, the values kept for settling. It reads the guessed line of
// the row before with the cells settling has corrected so far; once the
// stretches beside it are settled, it runs again from the first cell
// corrected after it read it, on the true line, until it is in step with
// itself again past the last such cell: so every guessed run is a run on
// the true line from the values it started from.
template <bool kReverse, bool kHoldValues>
void ParallelDitherer::scanStretch(size_t index, uint32_t row) {
  Stretch& stretch = *stretches_[index];
  const Visits visits = visitsOf(index, row);
  const int32_t n = visits.count;
  Guess& guess = stretch.guesses[row % kDepth];
  const size_t low = index == 0 ? 0 : index - 1, high = std::min(index + 1, stretches_.size() - 1);
  // Its next line in its own copy, which stays in its core's cache (writing
  // the row's guessed line cell by cell would take each of its cache lines
  // from the cores that read it last); the cells it makes go there at the end.
  uint8_t* const out = stretch.next.data();

  // Its current line: the guessed one, with the cells corrected in the
  // stretches settled by now (where there are any in its reach).
  // The cells it reads: its lead-in's and its own.
  const uint8_t* current = guessedCurrent(row);
  const int32_t reachLow = kReverse ? stretch.first : std::max(stretch.first - kLeadIn, int32_t{1});
  const int32_t reachHigh = kReverse ? std::min(stretch.end + kLeadIn, width_) : stretch.end;
  // The stretch visited after it may not have run the row before yet (a run
  // waits only for the one before it): when the rows run the same way, its
  // last visit's cell is that stretch's, and its last plane byte waits.
  const bool hasDownstream = kReverse ? index > 0 : index + 1 < stretches_.size();
  const size_t downstream = kReverse ? index - 1 : index + 1;
  std::pair<int32_t, int32_t> deferred{0, 0};
  if (row > 0 && hasDownstream && stretches_[downstream]->scanned.load(std::memory_order_seq_cst) < row) {
    const auto [from, to] = madeCells(downstream, row - 1);
    deferred = {std::max(from, reachLow), std::min(to, reachHigh)};
  }
  const auto isDeferred = [&](int32_t c) { return c >= deferred.first && c < deferred.second; };
  uint8_t* const own = stretch.current.data();
  guess.first.saw = {false, false, false};
  if (row > 0) {
    bool corrected = false;
    for (size_t j = low; j <= high; ++j) {
      guess.first.saw[j + 1 - index] = settledThrough(j, row - 1);
      if (!guess.first.saw[j + 1 - index]) continue;
      const auto [from, to] = madeCells(j, row - 1);
      corrected = corrected || anyDiffers(row - 1, std::max(from, reachLow), std::min(to, reachHigh));
    }
    if (corrected) {
      for (size_t j = low; j <= high; ++j) {
        const auto [from, to] = madeCells(j, row - 1);
        for (int32_t c = std::max(from, reachLow); c < std::min(to, reachHigh); ++c) {
          if (isDeferred(c)) continue;
          const uint32_t cell =
              guess.first.saw[j + 1 - index] ? trueCurrentCell(row, c) : loadCell(current + 4 * static_cast<size_t>(c));
          std::memcpy(own + 4 * static_cast<size_t>(c), &cell, 4);
        }
      }
      current = own;
    }
  }
  // Its base: the line handed in (a line read short, its missing bytes
  // from the true current line, in its own copy).
  const uint8_t* base = lines_[row % kDepth].data();
  if (delivered_[row % kDepth] < 4 * static_cast<size_t>(width_)) {
    const int32_t lowCell = kReverse ? visits.at(n) : visits.at(-1);
    const int32_t highCell = kReverse ? visits.at(-1) : visits.at(n);
    baseCells(row, lowCell, highCell + 1, stretch.base.data());
    base = stretch.base.data();
  }

  Values values = guessedStart<kHoldValues>(index, row, visits, current, guess.first.lead);
  guess.first.start = values;
  // The two cells before its first visit's ahead as they stand then: with
  // the lead-in's shares at the border it enters, in the order of the visits.
  const auto startCells = [&](int32_t k, const Values& before2, const Values& before1) {
    uint8_t* const behind = out + 4 * visits.at(k - 1);
    uint8_t* const below = out + 4 * visits.at(k);
    std::memcpy(behind, base + 4 * visits.at(k - 1), 4);
    std::memcpy(below, base + 4 * visits.at(k), 4);
    addShares(behind, before2, 3);
    addShares(behind, before1, 2);
    addShares(below, before1, 3);
  };
  startCells(0, guess.first.lead[0], guess.first.lead[1]);

  // Its dots in planes of its own, copied into the row's at the end: a
  // plane byte stored straight into the row's planes takes its cache line
  // from the core that framed that row slot last (and the first and last
  // stretches share a line where one plane ends and the next begins): the
  // runs took a seventh longer so.
  const PlaneBytes planeBytes(stretch.planes);
  const int32_t* const noise = rowNoise(row) + visitOf(kReverse, visits.first);
  const int32_t tailFrom = n - kTailKept;
  auto& head = guess.head;
  auto& tail = guess.tail;
  const auto kept = [&](int32_t k) { return (k >= 0 && k < kHeadKept) || (k >= tailFrom && k < n); };
  const auto keptAt = [&](int32_t k) {
    return k < kHeadKept ? head[static_cast<size_t>(k)] : tail[static_cast<size_t>(k - tailFrom)];
  };
  // Visits from .. to - 1 of a run, whole plane bytes, the values kept; the
  // two cells still held go into the line where they are its own (or the
  // run goes on), else into `held`.
  uint8_t held[8];
  const auto runRange = [&](const uint8_t* line, int32_t from, int32_t to, bool hold = false) {
    // The next line made here, so that its cells stay in registers.
    const auto go = [&](auto&& visited) {
      FastNextLine<kReverse> nextLine(out, base, visits.at(from));
      runPixels<kReverse, kHoldValues>(tables_, line, nextLine, planeBytes, visits.at(from), visits.at(to - 1),
                                       noise + from, values, visited);
      if (!hold && (to < n || visits.last)) {
        nextLine.finish(visits.at(to - 1));
      } else {
        nextLine.finishInto(held);
      }
    };
    if (from < kHeadKept) {
      const auto writer = head.writer();
      go([writer, from](int32_t k, intptr_t c, intptr_t m, intptr_t y, intptr_t black) {
        if (from + k < kHeadKept) writer.set(static_cast<size_t>(from + k), c, m, y, black);
      });
    } else if (to > tailFrom) {
      const auto writer = tail.writer();
      const int32_t at = from - tailFrom;
      go([writer, at](int32_t k, intptr_t c, intptr_t m, intptr_t y, intptr_t black) {
        if (at + k >= 0) writer.set(static_cast<size_t>(at + k), c, m, y, black);
      });
    } else {
      go([](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {});
    }
  };
  // The first visit of the plane byte visit k lies in, and the visit after
  // its last.
  const auto byteStart = [&](int32_t k) {
    const int32_t x = visits.at(k);
    return k - (kReverse ? 7 - (x & 7) : (x & 7));
  };
  const auto byteEnd = [&](int32_t k) { return std::min(byteStart(k) + 8, n); };
  // The run in three, the middle one keeping no values.
  const int32_t headRunEnd = byteEnd(kHeadKept - 1), tailRunFrom = byteStart(tailFrom);
  runRange(current, 0, headRunEnd);
  runRange(current, headRunEnd, tailRunFrom);
  if (deferred.first < deferred.second) {
    const int32_t lastByte = byteStart(n - 1);
    runRange(current, tailRunFrom, lastByte);
    workersWait_.wait(
        [&] { return stretches_[downstream]->scanned.load(std::memory_order_seq_cst) >= row || stopping(); },
        kWorkerSpins);
    if (stopping()) return;
    if (current == own)
      for (int32_t c = deferred.first; c < deferred.second; ++c) {
        const uint32_t cell = loadCell(guessedCurrent(row) + 4 * static_cast<size_t>(c));
        std::memcpy(own + 4 * static_cast<size_t>(c), &cell, 4);
      }
    runRange(current, lastByte, n);
  } else {
    runRange(current, tailRunFrom, n);
  }

  guess.first.rerunFrom = n;
  if (row > 0) {
    // Settling goes on on whichever thread finds its next stretch run; this
    // one helps first, then waits for the stretches beside it.
    if (!settler_) advanceChain();
    workersWait_.wait(
        [&] {
          for (size_t j = low; j <= high; ++j)
            if (!guess.first.saw[j + 1 - index] && !settledThrough(j, row - 1)) return stopping();
          return true;
        },
        kWorkerSpins);
    if (stopping()) return;
    stretch.places.clear();
    for (size_t j = low; j <= high; ++j)
      if (!guess.first.saw[j + 1 - index]) findPlaces(row, visits, n, madeCells(j, row - 1), stretch.places);
    if (!stretch.places.empty()) {
      std::sort(stretch.places.begin(), stretch.places.end());
      const int32_t lastPlace = stretch.places.back();
      // From the start of the plane byte of the first cell corrected, on
      // the true line, with the values it had there (where they are kept;
      // else from the last byte of the first visits, or from the start).
      int32_t from = std::max(byteStart(stretch.places.front()), 0);
      if (from > 0 && !(kept(from - 1) && kept(from - 2))) from = from < 2 ? 0 : byteStart(kHeadKept - 1);
      for (int32_t k = from; k < n; ++k) {
        const uint32_t cell = trueCurrentCell(row, visits.at(k));
        std::memcpy(own + 4 * static_cast<size_t>(visits.at(k)), &cell, 4);
      }
      guess.first.rerunFrom = from;
      if (from == 0) {
        values = guess.first.start;
        startCells(0, guess.first.lead[0], guess.first.lead[1]);
      } else {
        values = keptAt(from - 1);
        startCells(from, keptAt(from - 2), keptAt(from - 1));
      }
      // Byte after byte until it agrees with itself at the end of one, past
      // the last cell corrected; that byte's last cell then takes the share
      // of the visit after, the rest stays.
      for (int32_t at = from; at < n;) {
        const int32_t to = byteEnd(at);
        const bool check = to < n && to - 1 >= lastPlace && kept(to - 1);
        const Values before = check ? keptAt(to - 1) : Values{};
        runRange(own, at, to, check);
        if (check && values == before) {
          // In step: the last cell held takes the share of the visit after
          // it (the same in both runs); the one after it stays the first run's.
          const Values next =
              kept(to) ? keptAt(to)
                       : stepPixel<kHoldValues>(tables_, loadCell(own + 4 * visits.at(to)), noise[to], values);
          addShares(held, next, 1);
          std::memcpy(out + 4 * visits.at(to - 1), held, 4);
          break;
        }
        if (check) {
          std::memcpy(out + 4 * visits.at(to - 1), held, 4);
          std::memcpy(out + 4 * visits.at(to), held + 4, 4);
        }
        at = to;
      }
    }
  }
  // Its plane bytes, every one of them written by the run, into the row's.
  const auto fromByte = static_cast<size_t>(stretch.first / 8), toByte = static_cast<size_t>((stretch.end - 1) / 8 + 1);
  for (int ink = 0; ink < kInkCount; ++ink)
    std::memcpy(rows_[row % kDepth].plane(ink).data() + fromByte, stretch.planes.plane(ink).data() + fromByte,
                toByte - fromByte);
  guess.first.end = {tail[kTailKept - 2], tail[kTailKept - 1]};
  const int32_t madeLow = kReverse ? visits.at(visits.madeTo()) : visits.at(-1);
  const int32_t madeHigh = kReverse ? visits.at(-1) : visits.at(visits.madeTo());
  std::memcpy(guessed_[row % kDepth].data() + 4 * static_cast<size_t>(madeLow), out + 4 * static_cast<size_t>(madeLow),
              4 * static_cast<size_t>(madeHigh - madeLow + 1));
}

bool ParallelDitherer::taskReady(uint64_t task) const {
  const size_t count = stretches_.size();
  const auto row = static_cast<uint32_t>(task / count);
  const size_t index = stretchAt(row, static_cast<size_t>(task % count));
  return stretches_[index]->scanned.load(std::memory_order_seq_cst) > row;
}

void ParallelDitherer::advanceChain() {
  const size_t count = stretches_.size();
  for (;;) {
    if (!taskReady(chainAt_.load(std::memory_order_seq_cst)) || stopping()) return;
    // Another thread settles: it looks again once it lets go.
    if (chainHeld_.exchange(true, std::memory_order_seq_cst)) return;
    uint64_t task = chainAt_.load(std::memory_order_relaxed);
    while (taskReady(task) && !stopping()) {
      const auto row = static_cast<uint32_t>(task / count);
      const auto order = static_cast<size_t>(task % count);
      if (tables_.valuesCanLeaveTable()) {
        settle<true>(row, order);
      } else {
        settle<false>(row, order);
      }
      stretches_[stretchAt(row, order)]->settled.store(row + 1, std::memory_order_seq_cst);
      chainAt_.store(++task, std::memory_order_seq_cst);
      workersWait_.wake();
      if (order + 1 == count) {
        if ((row + 1) % kCheckedRows == 0) {
          if (chain_.blockCorrected * kMostCorrected > uint64_t{kCheckedRows} * static_cast<uint64_t>(width_))
            wholeWanted_.store(true, std::memory_order_seq_cst);
          chain_.blockCorrected = 0;
        }
        settled_.store(row + 1, std::memory_order_seq_cst);
        workersWait_.wake();
        if (row + 1 >= wantedRows_.load(std::memory_order_seq_cst)) callerWait_.wake();
      }
    }
    chainHeld_.store(false, std::memory_order_seq_cst);
  }
}

// Settles the stretch visited order-th in the row: the true values through
// its first visits until they agree with the guessed run's; then the dots
// of the visits whose values differ, and the cells they (or the border
// values, where the lead-in guessed them wrong) touch, made again.
template <bool kHoldValues>
void ParallelDitherer::settle(uint32_t row, size_t order) {
  const size_t index = stretchAt(row, order);
  const Stretch& stretch = *stretches_[index];
  const Visits visits = visitsOf(index, row);
  const int32_t n = visits.count;
  const bool reverse = visits.step < 0;
  const Guess& guess = stretch.guesses[row % kDepth];
  const int32_t tailFrom = n - kTailKept;
  Chain& chain = chain_;
  const auto task = static_cast<uint32_t>(static_cast<uint64_t>(row) * stretches_.size() + order);
  if (order == 0) {
    // A new row: its corrections start empty; its first visit takes what
    // the row before carries. The slot of row - 2 it takes over was read by
    // settling row - 1 (done) and by the guessed runs of row - 1, which are
    // all done: settling passed every stretch of row - 1.
    assert(std::all_of(stretches_.begin(), stretches_.end(),
                       [&](const auto& s) { return s->scanned.load(std::memory_order_seq_cst) >= row; }));
    for (auto& differing : chain.differing) {
      auto& [from, to] = differing[row % 2];
      for (int32_t word = from / 64; from < to && word <= (to - 1) / 64; ++word)
        differs_[row % 2][static_cast<size_t>(word)].store(0, std::memory_order_relaxed);
      from = to = 0;
    }
    const Values& end = chain.before[1];
    chain.entering = row == 0 ? white_
                              : Values{tables_.carriedValue(end.c), tables_.carriedValue(end.m),
                                       tables_.carriedValue(end.y), tables_.carriedValue(end.k)};
    chain.before = {white_, white_};
  } else {
    chain.entering = chain.before[1];
  }
  // Whether the guessed run's values of visit k are kept, and they.
  const auto kept = [&](int32_t k) { return (k >= 0 && k < kHeadKept) || (k >= tailFrom && k < n); };
  const auto guessAt = [&](int32_t k) {
    return k < kHeadKept ? guess.head[static_cast<size_t>(k)] : guess.tail[static_cast<size_t>(k - tailFrom)];
  };

  // Every guessed run is a run on the true line (it ran again where it read
  // a cell corrected later); most often it also started from the true
  // values: it is then the true run.
  if (chain.entering == guess.first.start && chain.before == guess.first.lead) {
    chain.before = guess.first.end;
    return;
  }

  // Step the true values until they agree with the guessed run's (where
  // those are kept), or to the end.
  const int32_t* const noise = rowNoise(row);
  chain.changed.clear();
  Values v = chain.entering;
  for (int32_t k = 0;; ++k) {
    const int32_t x = visits.at(k);
    v = stepPixel<kHoldValues>(tables_, trueCurrentCell(row, x), noise[visitOf(reverse, x)], v);
    chain.truth[static_cast<size_t>(k)] = v;
    chain.steppedIn[static_cast<size_t>(k)] = task;
    const bool agrees = kept(k) && guessAt(k) == v;
    if (!agrees) chain.changed.push_back(k);
    if (k == n - 1 || (agrees && kept(k + 1))) break;  // at the end, or in step for good
  }

  // The true values of the visits -2 .. count - 1 (-2, -1: the stretch
  // visited before; white beyond the row).
  const auto truth = [&](int32_t q) -> Values {
    if (q < 0) return chain.before[static_cast<size_t>(q + 2)];
    if (q >= n) return white_;
    if (chain.steppedIn[static_cast<size_t>(q)] == task) return chain.truth[static_cast<size_t>(q)];
    assert(kept(q));
    return guessAt(q);
  };

  // Dots again where the values changed.
  PlaneRows& planes = rows_[row % kDepth];
  for (const int32_t q : chain.changed) {
    const int32_t x = visits.at(q);
    const Values t = truth(q);
    const intptr_t inks[4] = {t.c, t.m, t.y, t.k};
    const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
    for (int ink = 0; ink < kInkCount; ++ink) {
      uint8_t& byte = planes.plane(ink)[static_cast<size_t>(x / 8)];
      byte = sharesOf(inks[ink]).up[0] != 0 ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
  }
  corrected_.fetch_add(chain.changed.size(), std::memory_order_relaxed);
  chain.blockCorrected += chain.changed.size();

  // The cells the changed visits touch, and the two at the border entered
  // where the lead-in guessed the values there wrong, made again from the
  // true values, among those this stretch makes (visits -1 .. madeTo()).
  const bool borderWrong = !(guess.first.lead[0] == chain.before[0]) || !(guess.first.lead[1] == chain.before[1]);
  const CmykLine& guessedLine = guessed_[row % kDepth];
  uint8_t* const truthLine = truth_[row % 2].data();
  std::atomic<uint64_t>* const differs = differs_[row % 2].get();
  int32_t lastMade = -2;
  const auto remake = [&](int32_t q) {
    if (q <= lastMade || q < -1 || q > visits.madeTo()) return;
    lastMade = q;
    const int32_t c = visits.at(q);
    // Its base, then the shares of the pixel visited before (for which it
    // lies ahead), its own and the one visited after (behind).
    uint8_t* const cell = truthLine + 4 * static_cast<size_t>(c);
    baseCells(row, c, c + 1, truthLine);
    addShares(cell, truth(q - 1), 3);
    addShares(cell, truth(q), 2);
    addShares(cell, truth(q + 1), 1);
    if (loadCell(cell) != loadCell(guessedLine.data() + 4 * static_cast<size_t>(c))) {
      differs[static_cast<size_t>(c) / 64].fetch_or(uint64_t{1} << (static_cast<size_t>(c) % 64),
                                                    std::memory_order_relaxed);
      auto& [from, to] = chain.differing[index][row % 2];
      if (from == to) from = to = c;
      from = std::min(from, c);
      to = std::max(to, c + 1);
    }
  };
  if (borderWrong) {
    remake(-1);
    remake(0);
  }
  for (const int32_t q : chain.changed)
    for (const int32_t c : {q - 1, q, q + 1}) remake(c);

  // What the next stretch visited starts from.
  chain.before = {truth(n - 2), truth(n - 1)};
}

}  // namespace halftone
