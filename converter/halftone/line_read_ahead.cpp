#include "converter/halftone/line_read_ahead.h"

#include <cassert>

namespace halftone {
namespace {

// Looks before a side sleeps: some tens of microseconds, longer than a read
// of a row or the dithering of one takes.
constexpr int kSpins = 4000;

}  // namespace

LineReadAhead::LineReadAhead(LineSource& source, size_t rowBytes, const StartThread& startThread)
    : source_(source), rowBytes_(rowBytes) {
  thread_ = startThread([this] { run(); });
}

LineReadAhead::~LineReadAhead() { stop(); }

void LineReadAhead::stop() {
  stopping_.store(true, std::memory_order_seq_cst);
  readerWait_.wake();
  if (thread_.joinable()) thread_.join();
  stopped_ = true;
}

void LineReadAhead::run() {
  for (size_t next = 0;; ++next) {
    readerWait_.wait(
        [&] { return submitted_.load(std::memory_order_seq_cst) > next || stopping_.load(std::memory_order_seq_cst); },
        kSpins);
    if (submitted_.load(std::memory_order_seq_cst) == next) return;  // stopping, nothing left
    Request& request = requests_[next % kDepth];
    try {
      request.bytes = source_.readRow(request.row, request.buffer, rowBytes_);
    } catch (...) {
      failure_ = std::current_exception();
      failed_.store(true, std::memory_order_seq_cst);
      callerWait_.wake();
      return;
    }
    done_.store(next + 1, std::memory_order_seq_cst);
    callerWait_.wake();
  }
}

void LineReadAhead::submit(int32_t row, uint8_t* buffer) {
  const size_t number = submitted_.load(std::memory_order_relaxed);
  assert(number - collected_ < kDepth);
  Request& request = requests_[number % kDepth];
  request.row = row;
  request.buffer = buffer;
  request.bytes = 0;
  if (stopped_) {
    // No thread any more: read here.
    request.bytes = source_.readRow(row, buffer, rowBytes_);
    submitted_.store(number + 1, std::memory_order_seq_cst);
    done_.store(number + 1, std::memory_order_seq_cst);
    return;
  }
  submitted_.store(number + 1, std::memory_order_seq_cst);
  readerWait_.wake();
}

size_t LineReadAhead::collect() {
  if (collected_ == submitted_.load(std::memory_order_relaxed)) return 0;
  callerWait_.wait(
      [&] { return done_.load(std::memory_order_seq_cst) > collected_ || failed_.load(std::memory_order_seq_cst); },
      kSpins);
  if (done_.load(std::memory_order_seq_cst) == collected_) std::rethrow_exception(failure_);
  return requests_[collected_++ % kDepth].bytes;
}

}  // namespace halftone
