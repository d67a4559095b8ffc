#!/usr/bin/env bash
# What the dot preview (KORVO_PREVIEW) costs: Korvo on a generated CMYK TIFF
# (7200 x 10800 by default: 24 x 36 inches at 300 dpi) with and without the
# preview, alternately in one run, with the medians, their ratio, the peak
# resident sizes, and a check that the printer files are the same bytes.
# The target: the preview costs at most 15 % of the job's time.
# Usage: bench/preview_cost.sh [RUNS] [WIDTH] [LENGTH] [SWITCHES...]
# KORVO_BENCH_PREFIX runs each job under a command (taskset -c 0,1: two cores).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
width=${2:-7200}
length=${3:-10800}
shift $(( $# < 3 ? $# : 3 ))
switches=("$@")
[ ${#switches[@]} -gt 0 ] || switches=(/P1)
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target Korvo make_chart >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_chart" "$work/BIG.TIF" "$width" "$length"
cat "$work/BIG.TIF" >/dev/null  # into the page cache
korvo=$PWD/$build/bin/Korvo

run() {  # run NAME [VAR=value...]: one job; appends "seconds peak-kB" to NAME.txt
  local name=$1 start end
  shift
  rm -f "$work/$name.PRN"
  start=$(date +%s%N)
  (cd "$work" && env KORVO_DRIVES="C=$work" KORVO_HOME="$work" "$@" \
     ${KORVO_BENCH_PREFIX:-} /usr/bin/time -f "%M" -o "$work/time" "$korvo" BIG.TIF "${switches[@]}" "/F$name.PRN" </dev/null >/dev/null 2>&1)
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))e-6 $(cat "$work/time")" | awk '{printf "%.4f %s\n", $1, $2}' >>"$work/$name.txt"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

: >"$work/PLAIN.txt"
: >"$work/PREVIEW.txt"
for ((i = 0; i < runs; i++)); do
  run PLAIN
  run PREVIEW KORVO_PREVIEW="$work/preview.png"
done
plain=$(cut -d' ' -f1 "$work/PLAIN.txt" | median)
preview=$(cut -d' ' -f1 "$work/PREVIEW.txt" | median)
echo "image: $width x $length CMYK, switches ${switches[*]}; $runs runs each, alternating"
echo "without preview median: $plain s, peak $(cut -d' ' -f2 "$work/PLAIN.txt" | sort -n | tail -1) kB"
echo "with preview    median: $preview s, peak $(cut -d' ' -f2 "$work/PREVIEW.txt" | sort -n | tail -1) kB"
echo "preview: $(file -b "$work/preview.png")"
awk -v p="$preview" -v b="$plain" 'BEGIN {
  printf "ratio with / without: %.3f (%+.1f %%); the target, at most +15 %%: %s\n", p / b, 100 * (p / b - 1),
         p / b <= 1.15 ? "met" : "NOT met"
}'
if cmp -s "$work/PLAIN.PRN" "$work/PREVIEW.PRN"; then echo "printer files: the same bytes"; else echo "printer files: DIFFER"; exit 1; fi
