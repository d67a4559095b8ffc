#!/usr/bin/env bash
# Builds the tests of the code that runs on threads of its own (the
# halftone library's parallel dithering and read-ahead, the raster job, the
# printer application's jobs) with the thread sanitizer, assertions on, and
# runs them; a race or a failed assertion fails. Extra arguments go to cmake.
# BUILD_DIR chooses the build folder (default: build-tsan).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${BUILD_DIR:-build-tsan}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVO_SANITIZE_THREAD=ON -DKORVO_BENCHMARKS=OFF "$@" >/dev/null
# The printer application's tests exist only where PAPPL is found.
targets=(korvo_halftone_tests korvo_printer_tests)
help=$(cmake --build "$build" --target help)
grep -q korvo_printerapp_tests <<<"$help" && targets+=(korvo_printerapp_tests)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  echo "== $t"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/bin/$t" --gtest_brief=1
done
