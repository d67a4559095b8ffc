#!/usr/bin/env bash
# Builds the fuzz targets (in build-fuzz, with clang and libFuzzer) and runs
# each one briefly on its seed corpus in fuzz/corpus.
#
# Fails on a real crash (a sanitizer report, a broken invariant, an abort)
# and on a fuzz build that fails. Without clang's fuzzer runtime it says so
# and skips; timeouts, memory limits and leaks are reported as warnings. Crash inputs are kept in build-fuzz/artifacts.
#
# FUZZ_SECONDS: seconds per target (default 20). BUILD_DIR: the build
# folder (default build-fuzz). CXX_FUZZ: the compiler (default clang++).
# Extra arguments go to every fuzz target.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
cxx=${CXX_FUZZ:-clang++}

# Is there a clang that can link a fuzzer?
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$probe/probe.cpp"
if ! command -v "$cxx" >/dev/null 2>&1 ||
   ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzz smoke: skipped ($cxx with libFuzzer is not available; install clang and libclang-rt-14-dev)"
  exit 0
fi

echo "fuzz smoke: building the fuzz targets in $build"
if ! { cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVO_FUZZ=ON \
         -DKORVO_TESTS=OFF -DKORVO_BENCHMARKS=OFF >"$probe/configure.log" 2>&1 &&
       cmake --build "$build" -j"$(nproc)" >"$probe/build.log" 2>&1; }; then
  cat "$probe/configure.log" "$probe/build.log" | tail -40
  # A compiler that links fuzzers was found: a build that fails is a fault
  # of the code (clang finds what gcc lets pass), not a missing tool.
  echo "fuzz smoke: the fuzz build failed with $cxx (above)"
  exit 1
fi

artifacts=$build/artifacts
mkdir -p "$artifacts"
# The targets' scratch folders go to a folder of this run (in memory when
# /dev/shm is usable), removed at the end even when a target crashed.
scratch=$(mktemp -d -p "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")" korvo-fuzz-smoke-XXXXXX)
trap 'rm -rf "$probe" "$scratch"' EXIT

failed=()
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  target=$build/bin/fuzz_$name
  if [ ! -x "$target" ]; then
    echo "fuzz smoke: WARNING: no target fuzz_$name for $seeds"
    continue
  fi
  work=$(mktemp -d -p "$scratch" "corpus-$name-XXXXXX")
  log=$build/fuzz-smoke-$name.log
  rm -f "$artifacts/$name-"*
  TMPDIR=$scratch "$target" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name-" "$@" "$work" "$seeds" >"$log" 2>&1
  status=$?
  stats=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE|INITED)' "$log" | tail -1)
  crashes=$(ls "$artifacts/$name-crash-"* 2>/dev/null)
  if [ -n "$crashes" ]; then
    echo "fuzz smoke: $name CRASHED ($crashes)"
    grep -E -A30 'ERROR:|runtime error|invariant broken' "$log" | head -60
    failed+=("$name")
  elif [ "$status" -ne 0 ]; then
    other=$(ls "$artifacts/$name-"* 2>/dev/null | tr '\n' ' ')
    echo "fuzz smoke: $name WARNING: ended with status $status, no crash (${other:-no artifact}); see $log"
  else
    echo "fuzz smoke: $name ok: ${stats:-no statistics}"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz smoke: crashes in: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
echo "fuzz smoke: no crashes"
