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

// Looks of a wait before it sleeps: for the dithering threads some tens of
// microseconds (the waits for a stretch are shorter), for the caller, which
// waits for whole rows, a few.
constexpr int kWorkerSpins = 2000;
constexpr int kCallerSpins = 200;

void pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

}  // namespace

template <typename Ready>
bool WaitPoint::spin(Ready ready, int spins) {
  for (int look = 0; look < spins; ++look) {
    if (ready()) return true;
    // Now and then the core goes to whoever is waited for, should it need one.
    if (look % 64 == 63) {
      std::this_thread::yield();
    } else {
      pause();
    }
  }
  return ready();
}

template <typename Ready>
void WaitPoint::wait(Ready ready, int spins) {
  if (spin(ready, spins)) return;
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  {
    std::unique_lock lock(mutex_);
    while (!ready()) woken_.wait(lock);
  }
  sleepers_.fetch_sub(1, std::memory_order_seq_cst);
}

void WaitPoint::wakeSleepers() {
  std::lock_guard lock(mutex_);
  woken_.notify_all();
}

ParallelDitherer::ParallelDitherer(const ToneTables& tables, int32_t width, int threads, const StartThread& startThread)
    : tables_(tables, width),
      width_(width),
      lines_(kDepth, CmykLine(width)),
      delivered_(kDepth, 0),
      rows_(kDepth, PlaneRows((width + 7) / 8)),
      blank_(width) {
  // Stretches of at least kLeastStretch pixels, their borders on whole
  // plane bytes, so that each byte of a plane has one writer.
  const int32_t visits = std::max(width - 1, int32_t{0});
  const int workers = std::clamp(threads, 1, 64);
  const int count = std::clamp(std::min(workers, static_cast<int>(visits / kLeastStretch)), 1, 64);
  if (count < 2) {
    whole_ = std::make_unique<Ditherer>(tables, width);
    workers_.push_back(std::make_unique<Worker>());
  } else {
    for (int i = 0; i < count; ++i) {
      auto stretch = std::make_unique<Stretch>();
      stretch->first = i == 0 ? 1 : (1 + static_cast<int32_t>(static_cast<int64_t>(visits) * i / count)) / 8 * 8;
      stretches_.push_back(std::move(stretch));
    }
    for (size_t i = 0; i < stretches_.size(); ++i) {
      Stretch& stretch = *stretches_[i];
      stretch.end = i + 1 < stretches_.size() ? stretches_[i + 1]->first : width;
      stretch.cellFrom = i == 0 ? 0 : stretch.first;
      stretch.cellTo = i + 1 == stretches_.size() ? width + 1 : stretch.end;
      stretch.next.assign(4 * (static_cast<size_t>(width) + 2), 0);
      stretch.kept = std::min(kMostKept, stretch.end - stretch.first - kTailRoom);
      stretch.guess.assign(static_cast<size_t>(stretch.kept) + 1, whiteValues(tables_));
      stretch.remade.assign(4 * (static_cast<size_t>(width) + 2), 0);
    }
    for (auto& line : current_) line = CmykLine(width);
    for (int i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
    // A white pixel adds nothing to the next line; made again, its cells
    // take the shares of values 0, which must then be 0.
    assert((DiffusionTables::outcome(tables_.value(0))->forward.up == std::array<uint8_t, 4>{} &&
            DiffusionTables::outcome(tables_.value(0))->forward.down == std::array<uint8_t, 4>{}));
  }
  try {
    for (size_t i = 0; i < workers_.size(); ++i)
      workers_[i]->thread = startThread([this, i] {
        try {
          if (whole_) {
            runWhole(*workers_[i]);
          } else {
            runStretch(*workers_[i], i);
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

bool ParallelDitherer::neighboursMade(size_t index, uint32_t rows) const {
  const auto made = [&](size_t i) { return stretches_[i]->made.load(std::memory_order_seq_cst) >= rows; };
  return (index == 0 || made(index - 1)) && (index + 1 == stretches_.size() || made(index + 1));
}

bool ParallelDitherer::rowDone(uint32_t row) const {
  if (whole_) return workers_.front()->done.load(std::memory_order_seq_cst) > row;
  // The last stretch visited is settled after all the others.
  return stretches_[stretchAt(row, stretches_.size() - 1)]->handover.settled.load(std::memory_order_seq_cst) > row;
}

uint64_t ParallelDitherer::correctedPixels() const {
  uint64_t corrected = 0;
  for (const auto& worker : workers_) corrected += worker->corrected;
  return corrected;
}

void ParallelDitherer::submitLine(size_t delivered) {
  assert(hasRoom());
  const uint32_t row = fed_.load(std::memory_order_relaxed);
  delivered_[row % kDepth] = delivered;
  fed_.store(row + 1, std::memory_order_seq_cst);
  workersWait_.wake();
}

const PlaneRows& ParallelDitherer::oldestRow() {
  assert(inFlight() > 0);
  const uint32_t row = taken_;
  if (!callerWait_.spin([&] { return rowDone(row) || stopping(); }, kCallerSpins)) {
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

// One thread: the Ditherer's own loop, the line handed in becoming the
// next line in place and the one before it the current line.
void ParallelDitherer::runWhole(Worker& worker) {
  for (uint32_t row = 0;; ++row) {
    workersWait_.wait([&] { return fed_.load(std::memory_order_seq_cst) > row || stopping(); }, kWorkerSpins);
    if (stopping()) return;
    CmykLine& next = lines_[row % kDepth];
    const CmykLine& current = row == 0 ? blank_ : lines_[(row - 1) % kDepth];
    const size_t delivered = delivered_[row % kDepth];
    const size_t lineBytes = 4 * static_cast<size_t>(std::max(width_, int32_t{0}));
    if (delivered < lineBytes) std::memcpy(next.data() + delivered, current.data() + delivered, lineBytes - delivered);
    whole_->diffuseRow(current, next, rows_[row % kDepth]);
    worker.done.store(row + 1, std::memory_order_seq_cst);
    if (row + 1 >= wantedRows_.load(std::memory_order_seq_cst)) callerWait_.wake();
  }
}

// One stretch, row after row: each thread keeps to its stretch, so that
// the stretch's lines and values stay in its core's caches.
void ParallelDitherer::runStretch(Worker& worker, size_t index) {
  const size_t count = stretches_.size();
  Stretch& stretch = *stretches_[index];
  for (uint32_t row = 0;; ++row) {
    // The row's line is in, and the stretches beside this one have made
    // their part of its current line: its cells are all there, and the
    // threads beside it are done with the buffers this row now takes over.
    workersWait_.wait(
        [&] { return (fed_.load(std::memory_order_seq_cst) > row && neighboursMade(index, row)) || stopping(); },
        kWorkerSpins);
    if (stopping()) return;
    const bool reverse = runsRightToLeft(row);
    const bool holdValues = tables_.valuesCanLeaveTable();
    if (reverse) {
      if (holdValues) scanStretch<true, true>(stretch, row, guessedStart<true, true>(stretch, row));
      else scanStretch<true, false>(stretch, row, guessedStart<true, false>(stretch, row));
    } else {
      if (holdValues) scanStretch<false, true>(stretch, row, guessedStart<false, true>(stretch, row));
      else scanStretch<false, false>(stretch, row, guessedStart<false, false>(stretch, row));
    }

    // The true values entering the stretch: the row's first pixel's, or
    // those handed over by the stretch visited before it.
    const size_t order = stretchAt(row, index);  // the order of the visits is its own inverse
    const Stretch* before = order == 0 ? nullptr : stretches_[stretchAt(row, order - 1)].get();
    std::optional<Values> values;
    workersWait_.wait(
        [&] {
          if (before != nullptr) return before->handover.settled.load(std::memory_order_seq_cst) > row || stopping();
          return (values = entering(row)).has_value() || stopping();
        },
        kWorkerSpins);
    if (stopping()) return;
    if (before != nullptr) values = endOf(*before, row);
    if (reverse) {
      if (holdValues) settleStretch<true, true>(worker, stretch, index, row, *values);
      else settleStretch<true, false>(worker, stretch, index, row, *values);
    } else {
      if (holdValues) settleStretch<false, true>(worker, stretch, index, row, *values);
      else settleStretch<false, false>(worker, stretch, index, row, *values);
    }
    workersWait_.wake();
    if (order + 1 == count && row + 1 >= wantedRows_.load(std::memory_order_seq_cst)) callerWait_.wake();
  }
}

const int32_t* ParallelDitherer::rowNoise(uint32_t row) const { return tables_.rowNoise(tables_.noiseIndexOfRow(row)); }

void ParallelDitherer::baseCells(uint32_t row, int32_t from, int32_t to, uint8_t* into) const {
  const uint8_t* line = lines_[row % kDepth].data();
  const uint8_t* current = current_[row % 2].data();
  const size_t delivered = delivered_[row % kDepth];
  const size_t lineBytes = 4 * static_cast<size_t>(width_);
  const size_t byteFrom = 4 * static_cast<size_t>(from), byteTo = 4 * static_cast<size_t>(to);
  std::memcpy(into + byteFrom, line + byteFrom, byteTo - byteFrom);
  const size_t keepFrom = std::max(delivered, byteFrom), keepTo = std::min(lineBytes, byteTo);
  if (keepFrom < keepTo) std::memcpy(into + keepFrom, current + keepFrom, keepTo - keepFrom);
}

// Cell c alone, with room on either side for the shares that go to its
// neighbours: the three pixels' shares added in the order of their visits,
// as a run adds them (a pixel not visited, or white, has values 0, whose
// shares are 0).
void ParallelDitherer::makeCell(uint32_t row, bool reverse, int32_t c, const Values& before, const Values& below,
                                const Values& after, uint8_t* scratch, uint8_t* into) const {
  std::memset(scratch + 4 * static_cast<ptrdiff_t>(c - 2), 0, 4 * 5);  // the cells that the three pixels touch
  baseCells(row, c, c + 1, scratch);
  const int32_t step = reverse ? -1 : 1;
  const auto add = [&](auto nextLine, int32_t x, const Values& v) {
    const auto at = [](intptr_t value) -> const DiffusionTables::Shares& {
      return DiffusionTables::outcome(value)->forward;
    };
    nextLine.add(x, at(v.c), at(v.m), at(v.y), at(v.k));
  };
  const auto addAll = [&](auto nextLine) {
    add(nextLine, c - step, before);
    add(nextLine, c, below);
    add(nextLine, c + step, after);
  };
  if (reverse) {
    addAll(PortableNextLine<true>(scratch, c - step));
  } else {
    addAll(PortableNextLine<false>(scratch, c - step));
  }
  std::memcpy(into + 4 * static_cast<size_t>(c), scratch + 4 * static_cast<size_t>(c), 4);
}

// The first stretch visited starts from the values carried out of the row
// before where those are settled, else from 0; the others from 0, kLeadIn
// pixels back (from the carried values, where that reaches the row's start
// and they are settled), through the current line's cells there.
template <bool kReverse, bool kHoldValues>
ParallelDitherer::Values ParallelDitherer::guessedStart(const Stretch& stretch, uint32_t row) const {
  const int32_t width = width_;
  constexpr int32_t step = kReverse ? -1 : 1;
  const int32_t first = kReverse ? stretch.end - 1 : stretch.first;
  if (first == (kReverse ? width - 1 : 1)) return entering(row).value_or(whiteValues(tables_));
  const int32_t leadFrom = kReverse ? stretch.end : std::max(stretch.first - kLeadIn, int32_t{1});
  const int32_t leadTo = kReverse ? std::min(stretch.end + kLeadIn, width) : stretch.first;
  Values values = whiteValues(tables_);
  if (kReverse ? leadTo == width : leadFrom == 1) values = entering(row).value_or(whiteValues(tables_));
  const uint8_t* const current = current_[row % 2].data();
  const int32_t* const noise = rowNoise(row);
  for (int32_t x = kReverse ? leadTo - 1 : leadFrom; x != first; x += step)
    values = stepPixel<kHoldValues>(tables_, loadCell(current + 4 * x), noise[visitOf(kReverse, x)], values);
  return values;
}

template <bool kReverse, bool kHoldValues>
void ParallelDitherer::scanStretch(Stretch& stretch, uint32_t row, Values values) {
  constexpr int32_t step = kReverse ? -1 : 1;
  const int32_t first = kReverse ? stretch.end - 1 : stretch.first;
  const int32_t visits = stretch.end - stretch.first;
  uint8_t* const next = Stretch::line(stretch.next);
  baseCells(row, stretch.cellFrom, stretch.cellTo, next);
  const int32_t* const noise = rowNoise(row) + visitOf(kReverse, first);
  const uint8_t* const current = current_[row % 2].data();
  const PlaneBytes planeBytes(rows_[row % kDepth]);
  Values* const guess = stretch.guess.data();
  Values beforeLast;
  // Three runs, each ending with a plane byte: the first kept + 1 visits
  // and a few more, whose values are kept; the middle; the last few, of
  // which the last two are kept.
  const auto closesByte = [&](int32_t k) { return ((first + step * k) & 7) == (kReverse ? 0 : 7); };
  const int32_t kept = stretch.kept;
  int32_t headEnd = kept;
  while (!closesByte(headEnd)) ++headEnd;
  int32_t tailFrom = visits - 3;
  while (!closesByte(tailFrom)) --tailFrom;
  const auto run = [&](int32_t from, int32_t to, auto&& visited) {
    FastNextLine<kReverse> nextLine(next, first + step * from);
    runPixels<kReverse, kHoldValues>(tables_, current, nextLine, planeBytes, first + step * from, first + step * to,
                                     noise + from, values, visited);
    nextLine.finish(first + step * to);
  };
  run(0, headEnd, [&](int32_t k, intptr_t c, intptr_t m, intptr_t y, intptr_t black) {
    if (k <= kept) guess[k] = Values{c, m, y, black};
  });
  run(headEnd + 1, tailFrom, [](int32_t, intptr_t, intptr_t, intptr_t, intptr_t) {});
  run(tailFrom + 1, visits - 1, [&](int32_t k, intptr_t c, intptr_t m, intptr_t y, intptr_t black) {
    if (k == visits - 2 - (tailFrom + 1)) beforeLast = Values{c, m, y, black};
  });
  stretch.beforeLast = beforeLast;
  stretch.endValues = values;
}

std::optional<ParallelDitherer::Values> ParallelDitherer::entering(uint32_t row) const {
  if (row == 0) return whiteValues(tables_);
  const Stretch& last = *stretches_[stretchAt(row - 1, stretches_.size() - 1)];
  if (last.handover.settled.load(std::memory_order_seq_cst) < row) return std::nullopt;
  // The errors the row before carries into this row's first pixel, as values.
  const Values& end = endOf(last, row - 1);
  return Values{tables_.carriedValue(end.c), tables_.carriedValue(end.m), tables_.carriedValue(end.y),
                tables_.carriedValue(end.k)};
}

// The true values entering the stretch: on through its first pixels until
// they agree with the guessed run's. The run is then made again from them
// up to there (or, should they not agree within the kept pixels, over the
// whole stretch); the stretch's true values are handed over; its cells go
// into the row's next line, and the cells at the border with the stretch
// settled before it are made from both.
template <bool kReverse, bool kHoldValues>
void ParallelDitherer::settleStretch(Worker& worker, Stretch& stretch, size_t index, uint32_t row, Values values) {
  const int32_t width = width_;
  constexpr int32_t step = kReverse ? -1 : 1;
  const int32_t first = kReverse ? stretch.end - 1 : stretch.first;
  const int32_t visits = stretch.end - stretch.first;
  const uint8_t* const current = current_[row % 2].data();
  const int32_t* const noise = rowNoise(row);
  uint8_t* const next = Stretch::line(stretch.next);
  const bool hasLeft = index > 0, hasRight = index + 1 < stretches_.size();

  const Values entered = values;
  int32_t inStep = 0;  // the first visit whose values agree
  for (; inStep < stretch.kept; ++inStep) {
    const int32_t x = first + step * inStep;
    values = stepPixel<kHoldValues>(tables_, loadCell(current + 4 * x), noise[visitOf(kReverse, x)], values);
    if (values == stretch.guess[static_cast<size_t>(inStep)]) break;
  }
  if (inStep == stretch.kept) {
    scanStretch<kReverse, kHoldValues>(stretch, row, entered);
    worker.corrected += static_cast<uint64_t>(visits);
  } else if (inStep > 0) {
    // Again from the true values over visits 0 .. rerunLast, the first
    // visit after the first one in step that closes a plane byte: the dots,
    // the kept values, and the cells that the corrected visits touched.
    // The run adds shares to the cells of visits -1 .. rerunLast + 1
    // (touchedLow .. touchedLow + touchedCount - 1 in cell order); the
    // cells of visits -1 .. rerunLast - 1 have all theirs (the last two
    // wait for visits not run again, which agree with the guessed run) and
    // go into the stretch's next line, all but those at a border.
    int32_t rerunLast = inStep + 1;
    while (((first + step * rerunLast) & 7) != (kReverse ? 0 : 7)) ++rerunLast;
    const int32_t touchedLow = kReverse ? first - rerunLast - 1 : first - 1;
    const int32_t touchedCount = rerunLast + 3;
    uint8_t* const cells = Stretch::line(stretch.remade);
    baseCells(row, touchedLow, touchedLow + touchedCount, cells);
    FastNextLine<kReverse> nextLine(cells, first);
    Values* const guess = stretch.guess.data();
    const int32_t kept = stretch.kept;
    values = entered;
    runPixels<kReverse, kHoldValues>(tables_, current, nextLine, PlaneBytes(rows_[row % kDepth]), first,
                                     first + step * rerunLast, noise + visitOf(kReverse, first), values,
                                     [&](int32_t k, intptr_t c, intptr_t m, intptr_t y, intptr_t black) {
                                       if (k <= kept) guess[k] = Values{c, m, y, black};
                                     });
    nextLine.finish(first + step * rerunLast);
    for (int32_t k = -1; k < rerunLast; ++k) {
      const int32_t c = first + step * k;
      if (c < stretch.cellFrom + (hasLeft ? 1 : 0) || c >= stretch.cellTo - (hasRight ? 1 : 0)) continue;
      std::memcpy(next + 4 * static_cast<size_t>(c), cells + 4 * static_cast<size_t>(c), 4);
    }
    worker.corrected += static_cast<uint64_t>(inStep);
  }

  // The true values of pixel x of the stretch, for its kept visits and its
  // last two; 0 for a pixel not visited.
  const Values none = whiteValues(tables_);
  const auto valuesAt = [&](int32_t x) -> const Values& {
    if (x < 1 || x > width - 1) return none;
    const int32_t k = (x - first) * step;
    if (k == visits - 1) return stretch.endValues;
    if (k == visits - 2) return stretch.beforeLast;
    return stretch.guess[static_cast<size_t>(k)];
  };

  // Settled: the dots are the true ones; the next stretch may go on. The
  // two-slot rings are written for this row: the neighbours must be done
  // with the row before (the wait that starts each row), so with the slots.
  assert(neighboursMade(index, row));
  Stretch::Handover& handover = stretch.handover;
  const size_t slot = row % 2;
  handover.low[slot] = {valuesAt(stretch.first), valuesAt(stretch.first + 1)};
  handover.high[slot] = {valuesAt(stretch.end - 2), valuesAt(stretch.end - 1)};
  handover.settled.store(row + 1, std::memory_order_seq_cst);
  workersWait_.wake();

  // Its cells, but those at a border, into the line.
  uint8_t* const line = current_[(row + 1) % 2].data();
  const int32_t from = stretch.cellFrom + (hasLeft ? 1 : 0), to = stretch.cellTo - (hasRight ? 1 : 0);
  std::memcpy(line + 4 * static_cast<size_t>(from), next + 4 * static_cast<size_t>(from),
              4 * static_cast<size_t>(to - from));
  // The border with the stretch visited before: its cells b - 1 and b take
  // shares from the two pixels on either side.
  if (kReverse ? hasRight : hasLeft) {
    const Stretch& other = *stretches_[kReverse ? index + 1 : index - 1];
    const int32_t b = kReverse ? stretch.end : stretch.first;
    const auto& lows = kReverse ? other.handover.low[slot] : handover.low[slot];
    const auto& highs = kReverse ? handover.high[slot] : other.handover.high[slot];
    const Values* const around[4] = {&highs[0], &highs[1], &lows[0], &lows[1]};  // pixels b - 2 .. b + 1
    const auto at = [&](int32_t x) -> const Values& { return *around[x - (b - 2)]; };
    uint8_t* const scratch = Stretch::line(stretch.remade);
    for (const int32_t c : {b - 1, b}) makeCell(row, kReverse, c, at(c - step), at(c), at(c + step), scratch, line);
  }
  stretch.made.store(row + 1, std::memory_order_seq_cst);
}

}  // namespace halftone
