#include "converter/halftone/parallel_dither.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "converter/halftone/pixel_step.h"
#include "platform/pc/threads.h"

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

// The diffusion's step at one pixel: the four values of the pixel from
// those of the pixel visited before it. A white pixel sets all four to 0.
template <typename Values, bool kHoldValues>
[[gnu::always_inline]] inline Values stepPixel(uint32_t cell, intptr_t noise, const int16_t* level,
                                               const DiffusionTables::Outcome* outcome, const Values& before) {
  if (cell == 0) return Values{};
  return Values{inkValue<kHoldValues>(inkLevel<kCyan>(level, cell), noise, outcome, before.c),
                inkValue<kHoldValues>(inkLevel<kMagenta>(level, cell), noise, outcome, before.m),
                inkValue<kHoldValues>(inkLevel<kYellow>(level, cell), noise, outcome, before.y),
                inkValue<kHoldValues>(inkLevel<kBlack>(level, cell), noise, outcome, before.k)};
}

template <typename Values>
inline uint32_t dotsOfValues(const Values& v) {
  return dotsOf(v.c, v.m, v.y, v.k);
}

// The shares of a pixel's four values: shares[k][ink].
template <typename Values, typename PixelShares>
[[gnu::always_inline]] inline void sharesOf(const Values& v, const DiffusionTables::Outcome* outcome,
                                            PixelShares& into) {
#if defined(__SSE2__)
  const auto load = [&](intptr_t value) {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(outcome[value].shares.data()));
  };
  // Rows of shares (next pixel, behind, below, ahead) of the four inks
  // turned into columns: [next pixel | behind] and [below | ahead].
  const __m128i cm = _mm_unpacklo_epi16(load(v.c), load(v.m));
  const __m128i yk = _mm_unpacklo_epi16(load(v.y), load(v.k));
  auto* rows = reinterpret_cast<__m128i*>(into.shares.data());
  _mm_store_si128(rows, _mm_unpacklo_epi32(cm, yk));
  _mm_store_si128(rows + 1, _mm_unpackhi_epi32(cm, yk));
#else
  const intptr_t values[kInkCount] = {v.c, v.m, v.y, v.k};
  for (size_t ink = 0; ink < kInkCount; ++ink)
    for (size_t k = 0; k < 4; ++k) into.shares[k][ink] = outcome[values[ink]].shares[k];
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

ParallelDitherer::ParallelDitherer(const ToneTables& tables, int32_t width, int threads)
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
      stretch->leadIn.assign(4 * static_cast<size_t>(kLeadIn), 0);
      stretches_.push_back(std::move(stretch));
    }
    for (size_t i = 0; i < stretches_.size(); ++i)
      stretches_[i]->end = i + 1 < stretches_.size() ? stretches_[i + 1]->first : width;
    for (auto& line : current_) line = CmykLine(width);
    for (auto& records : records_) records.assign(static_cast<size_t>(width) + 3, PixelShares{});
    for (int i = 0; i < count; ++i) workers_.push_back(std::make_unique<Worker>());
  }
  try {
    for (size_t i = 0; i < workers_.size(); ++i)
      workers_[i]->thread = platform::startWorkerThread([this, i] {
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
// the stretch's lines and shares stay in its core's caches.
void ParallelDitherer::runStretch(Worker& worker, size_t index) {
  const size_t count = stretches_.size();
  Stretch& stretch = *stretches_[index];
  const Stretch* const left = index > 0 ? stretches_[index - 1].get() : nullptr;
  const Stretch* const right = index + 1 < count ? stretches_[index + 1].get() : nullptr;
  const auto settled = [](const Stretch* s, uint32_t row) {
    return s == nullptr || s->handover.settled.load(std::memory_order_seq_cst) > row;
  };
  for (uint32_t row = 0;; ++row) {
    // The row's line is in, and the row before is settled in the stretches
    // beside this one: its cells need their shares, and the threads beside
    // it are done with the buffers this row now takes over.
    workersWait_.wait(
        [&] {
          return (fed_.load(std::memory_order_seq_cst) > row &&
                  (row == 0 || (settled(left, row - 1) && settled(right, row - 1)))) ||
                 stopping();
        },
        kWorkerSpins);
    if (stopping()) return;
    const bool reverse = row % 3 == 2;
    PlaneRows& planes = rows_[row % kDepth];
    makeCells(stretch, index, row, reverse);
    if (reverse) {
      if (tables_.valuesCanLeaveTable()) scanStretch<true, true>(stretch, row, planes);
      else scanStretch<true, false>(stretch, row, planes);
    } else {
      if (tables_.valuesCanLeaveTable()) scanStretch<false, true>(stretch, row, planes);
      else scanStretch<false, false>(stretch, row, planes);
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
    if (before != nullptr) values = before->handover.trueEnd[row % 2];
    if (tables_.valuesCanLeaveTable()) {
      settleStretch<true>(worker, stretch, row, reverse, *values);
    } else {
      settleStretch<false>(worker, stretch, row, reverse, *values);
    }
    workersWait_.wake();
    if (order + 1 == count && row + 1 >= wantedRows_.load(std::memory_order_seq_cst)) callerWait_.wake();
  }
}

// The current line of a row (after the first) is the line handed in with
// the row before, the bytes a short read left out of it taken from that
// row's current line, with the shares of that row added: cell x receives,
// in the order of that row's visits, the share ahead from the pixel visited
// before it, the share below from x and the share behind from the pixel
// visited after it, each sum held in 0..255. Cells from..to - 1 into `into`
// (indexed by cell).
void ParallelDitherer::cellsOfRow(uint32_t row, int32_t from, int32_t to, uint8_t* into) const {
  if (row == 0) {
    std::memset(into + 4 * from, 0, 4 * static_cast<size_t>(to - from));
    return;
  }
  const uint8_t* line = lines_[(row - 1) % kDepth].data();
  const uint8_t* before = current_[(row - 1) % 2].data();
  const size_t delivered = delivered_[(row - 1) % kDepth];
  const bool reverse = (row - 1) % 3 == 2;
  const PixelShares* const records = records_[(row - 1) % 2].data() + 1;  // pixel 0
  const size_t lineBytes = 4 * static_cast<size_t>(width_);
  // The bytes of the line, and those a short read left out.
  const size_t byteFrom = 4 * static_cast<size_t>(from), byteTo = 4 * static_cast<size_t>(to);
  std::memcpy(into + byteFrom, line + byteFrom, byteTo - byteFrom);
  const size_t keepFrom = std::max(delivered, byteFrom), keepTo = std::min(lineBytes, byteTo);
  if (keepFrom < keepTo) std::memcpy(into + keepFrom, before + keepFrom, keepTo - keepFrom);
  // Cell x: the share ahead of the pixel visited before it, then its own
  // below, then the share behind of the pixel visited after it.
  const int32_t earlier = reverse ? 1 : -1;
  int32_t x = from;
#if defined(__SSE2__)
  const auto rows = [&](int32_t pixel) { return reinterpret_cast<const __m128i*>(records[pixel].shares.data()); };
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  const auto add = [&](__m128i lanes, __m128i shares) {
    return _mm_min_epi16(_mm_max_epi16(_mm_adds_epi16(lanes, shares), zero), full);
  };
  // Two cells at a time, x and x + 1, in lanes 0..3 and 4..7.
  for (; x + 2 <= to; x += 2) {
    const __m128i first =
        _mm_unpackhi_epi64(_mm_load_si128(rows(x + earlier) + 1), _mm_load_si128(rows(x + 1 + earlier) + 1));
    const __m128i below = _mm_unpacklo_epi64(_mm_load_si128(rows(x) + 1), _mm_load_si128(rows(x + 1) + 1));
    const __m128i last = _mm_unpackhi_epi64(_mm_load_si128(rows(x - earlier)), _mm_load_si128(rows(x + 1 - earlier)));
    __m128i cells = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(into + 4 * x)), zero);
    cells = add(add(add(cells, first), below), last);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(into + 4 * x), _mm_packus_epi16(cells, cells));
  }
#endif
  for (; x < to; ++x) {
    for (size_t ink = 0; ink < kInkCount; ++ink) {
      uint8_t& byte = into[4 * static_cast<size_t>(x) + ink];
      int value = byte;
      value = std::clamp(value + records[x + earlier].shares[kAheadBelow][ink], 0, 255);
      value = std::clamp(value + records[x].shares[kBelow][ink], 0, 255);
      value = std::clamp(value + records[x - earlier].shares[kBehindBelow][ink], 0, 255);
      byte = static_cast<uint8_t>(value);
    }
  }
}

void ParallelDitherer::makeCells(Stretch& stretch, size_t index, uint32_t row, bool reverse) {
  const int32_t from = index == 0 ? 0 : stretch.first;
  const int32_t to = index + 1 == stretches_.size() ? width_ + 1 : stretch.end;
  cellsOfRow(row, from, to, current_[row % 2].data());
  // The cells the run leads in through lie in the stretch visited before.
  const int32_t rowStart = reverse ? width_ - 1 : 1;
  const int32_t first = reverse ? stretch.end - 1 : stretch.first;
  stretch.leadFrom = stretch.leadTo = 0;
  if (first == rowStart) return;
  stretch.leadFrom = reverse ? stretch.end : std::max(stretch.first - kLeadIn, int32_t{1});
  stretch.leadTo = reverse ? std::min(stretch.end + kLeadIn, width_) : stretch.first;
  cellsOfRow(row, stretch.leadFrom, stretch.leadTo,
             stretch.leadIn.data() - 4 * static_cast<ptrdiff_t>(stretch.leadFrom));
}

// The run of the diffusion over a stretch: every pixel's shares recorded
// and its dots set. The first stretch visited starts from the values
// carried out of the row before where those are settled, else from 0; the
// others from 0, kLeadIn pixels back (from the carried values, where that
// reaches the row's start and they are settled).
template <bool kReverse, bool kHoldValues>
void ParallelDitherer::scanStretch(Stretch& stretch, uint32_t row, PlaneRows& planes) {
  const int32_t width = width_;
  constexpr int32_t step = kReverse ? -1 : 1;
  const int32_t first = kReverse ? stretch.end - 1 : stretch.first;
  const int32_t last = kReverse ? stretch.first : stretch.end - 1;
  const int16_t* const level = tables_.tones().inkLevels.levels[0].data();
  const DiffusionTables::Outcome* const outcome = tables_.outcomes();
  const uint8_t* const current = current_[row % 2].data();
  PixelShares* const records = records_[row % 2].data() + 1;  // pixel 0
  // The noise of pixel x: its visit's entry of the row.
  const int32_t noiseEntries = width + 21;
  const auto noiseStart = static_cast<int32_t>(static_cast<uint64_t>(row) * static_cast<uint64_t>(width - 1) %
                                               static_cast<uint64_t>(noiseEntries));
  const int16_t* const noise = tables_.noiseRun() + noiseStart;
  const auto noiseAt = [&](int32_t x) -> intptr_t { return noise[kReverse ? width - 1 - x : x - 1]; };

  Values values;
  const bool fromRowStart =
      stretch.leadFrom == stretch.leadTo || (kReverse ? stretch.leadTo == width : stretch.leadFrom == 1);
  if (fromRowStart) values = entering(row).value_or(Values{});
  if (stretch.leadFrom != stretch.leadTo) {
    const uint8_t* lead = stretch.leadIn.data() - 4 * static_cast<ptrdiff_t>(stretch.leadFrom);
    for (int32_t x = kReverse ? stretch.leadTo - 1 : stretch.leadFrom; x != first; x += step)
      values = stepPixel<Values, kHoldValues>(loadCell(lead + 4 * x), noiseAt(x), level, outcome, values);
  }

  const PlaneBytes planeBytes(planes);
  uint32_t bits = 0;
  int32_t x = first;
  for (;; x += step) {
    values = stepPixel<Values, kHoldValues>(loadCell(current + 4 * x), noiseAt(x), level, outcome, values);
    sharesOf(values, outcome, records[x]);
    const uint32_t dots = dotsOfValues(values);
    bits = kReverse ? bits >> 1 | dots << 7 : bits << 1 | dots;
    if (x == last) break;
    if ((x & 7) == (kReverse ? 0 : 7)) {
      planeBytes.store(x, bits);
      bits = 0;
    }
  }
  // The last byte: its bits moved to the places of their pixels.
  if constexpr (kReverse) {
    const auto shift = static_cast<unsigned>(x & 7);
    planeBytes.store(x, bits >> shift & (0xFFu >> shift) * 0x01010101u);
  } else {
    planeBytes.store(x, bits << (7 - (x & 7)));
  }
  stretch.endValues = values;
}

std::optional<ParallelDitherer::Values> ParallelDitherer::entering(uint32_t row) const {
  if (row == 0) return Values{};
  const Stretch& last = *stretches_[stretchAt(row - 1, stretches_.size() - 1)];
  if (last.handover.settled.load(std::memory_order_seq_cst) < row) return std::nullopt;
  // The errors the row before carries into this row's first pixel, as values.
  const Values& end = last.handover.trueEnd[(row - 1) % 2];
  const int16_t* const errors = tables_.errors();
  return Values{DiffusionTables::valueOf(errors[end.c]), DiffusionTables::valueOf(errors[end.m]),
                DiffusionTables::valueOf(errors[end.y]), DiffusionTables::valueOf(errors[end.k])};
}

// The true values entering the stretch: on through it, correcting its
// recorded run, until the two are in step; then the true values where it
// ends (the recorded run's, once in step) are handed over.
template <bool kHoldValues>
void ParallelDitherer::settleStretch(Worker& worker, Stretch& stretch, uint32_t row, bool reverse, Values values) {
  const int32_t width = width_;
  const int16_t* const level = tables_.tones().inkLevels.levels[0].data();
  const DiffusionTables::Outcome* const outcome = tables_.outcomes();
  const uint8_t* const current = current_[row % 2].data();
  PixelShares* const records = records_[row % 2].data() + 1;  // pixel 0
  PlaneRows& planes = rows_[row % kDepth];
  const int32_t noiseEntries = width + 21;
  const auto noiseStart = static_cast<int32_t>(static_cast<uint64_t>(row) * static_cast<uint64_t>(width - 1) %
                                               static_cast<uint64_t>(noiseEntries));
  const int16_t* const noise = tables_.noiseRun() + noiseStart;
  const auto noiseAt = [&](int32_t x) -> intptr_t { return noise[reverse ? width - 1 - x : x - 1]; };

  const int32_t step = reverse ? -1 : 1;
  const int32_t first = reverse ? stretch.end - 1 : stretch.first;
  const int32_t end = reverse ? stretch.first - 1 : stretch.end;
  Values trueEnd = stretch.endValues;
  for (int32_t x = first; x != end; x += step) {
    values = stepPixel<Values, kHoldValues>(loadCell(current + 4 * x), noiseAt(x), level, outcome, values);
    PixelShares shares;
    sharesOf(values, outcome, shares);
    PixelShares& record = records[x];
    // The next pixel's values agree once its shares agree, for all four inks.
    const bool inStep = shares.shares[kNextPixel] == record.shares[kNextPixel];
    if (!inStep) ++worker.corrected;
    record = shares;
    const uint32_t dots = dotsOfValues(values);
    const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
    for (int ink = 0; ink < kInkCount; ++ink) {
      uint8_t& byte = planes.plane(ink)[static_cast<size_t>(x >> 3)];
      byte = static_cast<uint8_t>((dots >> (8 * ink) & 1) ? byte | bit : byte & ~bit);
    }
    if (x == end - step) trueEnd = values;
    // From the next pixel on the recorded run is the true one.
    if (inStep) break;
  }
  stretch.handover.trueEnd[row % 2] = trueEnd;
  stretch.handover.settled.store(row + 1, std::memory_order_seq_cst);
}

}  // namespace halftone
