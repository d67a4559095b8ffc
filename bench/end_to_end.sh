#!/usr/bin/env bash
# Times Korvo end to end, side by side in one run, on three shapes of
# generated CMYK TIFFs (make_chart): the bench image, 7200 x 10800 (24 x 36
# inches at 300 dpi, about 311 MB); a banner of the same pixels, 1800 x
# 43200; a chart, 2400 x 3000. Each round runs every case once, in turn
# (A B A B); the medians, every ratio with its target and whether it is
# met, and every case's peak resident size are printed at the end. With
# valgrind, callgrind counts the instructions per printed dot of the
# serial job on the chart.
#
#   bench/end_to_end.sh [RUNS]
#
# The cases: `cat` of the bench image; a plain loop of the serial job's
# reads and arithmetic on it (korvo_tight_loop); on each shape the job on
# the serial path (KORVO_THREADS=1) and with the default threads
# (KORVO_THREADS unset: the cores the job may use); on the bench image also
# 4, 6 and 9 threads (3, 5 and 8 dithering) and the job scaled to twice
# each side (/S48x72: four times the dots), serial and default.
# KORVO_BENCH_PREFIX runs every case under a command (taskset -c 0,1: two
# cores). BUILD_DIR: the build folder (default build-release).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD_DIR:-build-release}
read -r -a prefix <<<"${KORVO_BENCH_PREFIX:-}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target Korvo make_chart korvo_tight_loop >/dev/null
# The files in memory where /dev/shm can take them: no disk in the times.
work=$(mktemp -d -p "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")" korvo-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_chart" "$work/BIG.TIF" 7200 10800
"$build/bin/make_chart" "$work/BANNER.TIF" 1800 43200
"$build/bin/make_chart" "$work/CHART.TIF" 2400 3000
cat "$work"/*.TIF >/dev/null  # into the page cache
korvo=$PWD/$build/bin/Korvo
tight=$PWD/$build/bin/korvo_tight_loop

# run NAME COMMAND...: one timed run; appends "seconds peak-kB" to NAME.txt.
run() {
  local name=$1 start end
  shift
  start=$(date +%s%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%M" -o "$work/time" "${prefix[@]}" "$@" >/dev/null 2>&1 </dev/null || echo "$name: FAILED" >&2
  else
    "${prefix[@]}" "$@" >/dev/null 2>&1 </dev/null || echo "$name: FAILED" >&2
    echo 0 >"$work/time"
  fi
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))e-6 $(cat "$work/time")" | awk '{printf "%.4f %s\n", $1, $2}' >>"$work/$name.txt"
}
# job NAME IMAGE THREADS SWITCHES...: Korvo on an image, to the case's
# printer file (a DOS name: the case's letters and digits, 8 at most).
prn() { local base=${1//[^a-zA-Z0-9]/}; base=${base^^}; echo "${base:0:8}.PRN"; }
job() {
  local name=$1 image=$2 threads=$3
  shift 3
  rm -f "$work/$(prn "$name")"
  local env=(env -u KORVO_THREADS "KORVO_DRIVES=C=$work")
  [ "$threads" = default ] || env+=("KORVO_THREADS=$threads")
  (cd "$work" && run "$name" "${env[@]}" "$korvo" "$image" /P1 "/F$(prn "$name")" "$@")
}
median() { cut -d' ' -f1 "$work/$1.txt" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
peak() { cut -d' ' -f2 "$work/$1.txt" | grep -E '^[0-9]+$' | sort -n | tail -1; }

cases=(cat tight)
for shape in big banner chart; do cases+=("$shape-serial" "$shape-default"); done
cases+=(big-t4 big-t6 big-t9 scaled-serial scaled-default)
for ((i = 0; i < runs; i++)); do
  run cat cat "$work/BIG.TIF"
  run tight "$tight" "$work/BIG.TIF"
  for shape in big banner chart; do
    image=${shape^^}.TIF
    job "$shape-serial" "$image" 1
    job "$shape-default" "$image" default
  done
  for t in 4 6 9; do job "big-t$t" BIG.TIF "$t"; done
  job scaled-serial BIG.TIF 1 /S48x72
  job scaled-default BIG.TIF default /S48x72
done

echo "$runs runs of each case, side by side${prefix:+, under ${prefix[*]}}; $(nproc) cores here"
echo "images: bench 7200 x 10800, banner 1800 x 43200, chart 2400 x 3000 (CMYK, in $(dirname "$work"))"
for name in "${cases[@]}"; do
  printf '%-16s median %8.4f s   peak resident %6d kB\n' "$name" "$(median "$name")" "$(peak "$name")"
done
# The printer data of every thread count are the serial path's.
for name in big-default big-t4 big-t6 big-t9 banner-default chart-default scaled-default; do
  serial=${name%%-*}-serial
  cmp -s "$work/$(prn "$serial")" "$work/$(prn "$name")" && same=same || same=DIFFERENT
  echo "printer data of $name: $same as $serial"
done

# check LABEL NUMERATOR DENOMINATOR LIMIT [at least]: the ratio of two medians
# against its target.
check() {
  awk -v a="$(median "$2")" -v b="$(median "$3")" -v label="$1" -v limit="$4" -v least="${5:-}" 'BEGIN {
    r = a / b
    met = least ? r >= limit : r <= limit
    printf "%-44s %6.2f   target %s %.2f: %s\n", label, r, least ? "at least" : "at most", limit, met ? "met" : "MISSED"
  }'
}
echo "ratios of the medians:"
check "bench image: default / serial" big-default big-serial 0.30
check "banner: default / serial" banner-default banner-serial 0.85
check "chart: default / serial" chart-default chart-serial 0.60
check "scaled: default / serial" scaled-default scaled-serial 1.00
check "bench image: 8 / 5 dithering threads (gaining)" big-t9 big-t6 0.99
check "bench image: serial / tight loop" big-serial tight 1.10
check "bench image: serial / cat" big-serial cat 10
check "bench image: 3 dithering threads / cat" big-t4 cat 4
check "bench image: serial / 3 dithering threads" big-serial big-t4 2.5 least
check "scaled / unscaled, serial" scaled-serial big-serial 4.5
check "scaled / unscaled, default" scaled-default big-default 4.5
most=0
for name in "${cases[@]}"; do
  [ "$name" = cat ] && continue
  p=$(peak "$name")
  [ "$p" -gt "$most" ] && most=$p
done
awk -v kb="$most" 'BEGIN { printf "largest peak resident size of the jobs: %d MB (%d kB)   target at most 16 MB: %s\n", kb / 1024, kb, kb <= 16384 ? "met" : "MISSED" }'

# Instructions per printed dot of the serial job on the chart (callgrind
# counts the same for the same binary and input, whatever else runs).
if command -v valgrind >/dev/null; then
  (cd "$work" && env KORVO_DRIVES="C=$work" KORVO_THREADS=1 valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
    "$korvo" CHART.TIF /P1 /FCG.PRN </dev/null >/dev/null 2>"$work/cg.txt") || true
  grep -o 'Collected : [0-9]*' "$work/cg.txt" | awk '{ per = $3 / (2400 * 3000);
    printf "serial job on the chart: %.1f instructions per printed dot (callgrind)   target at most 62: %s\n", per, per <= 62 ? "met" : "MISSED" }'
fi
