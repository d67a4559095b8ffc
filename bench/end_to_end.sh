#!/usr/bin/env bash
# Times Korvo end to end on a generated 7200 x 10800 CMYK TIFF (24 x 36
# inches at 300 dpi, about 311 MB) against `cat` of the same file, side by
# side in one run, and prints the medians, their ratio and Korvo's peak
# resident size. Usage: bench/end_to_end.sh [RUNS] [LENGTH]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
length=${2:-10800}
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target Korvo make_chart >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_chart" "$work/BIG.TIF" 7200 "$length"
cat "$work/BIG.TIF" >/dev/null  # into the page cache

seconds() {  # runs the command, prints elapsed seconds and peak kilobytes
  local start end
  start=$(date +%s%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>&1 </dev/null
  else
    "$@" >/dev/null 2>&1 </dev/null
    echo 0 >"$work/time"
  fi
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))e-6 $(cat "$work/time")" | awk '{printf "%.4f %s\n", $1, $2}'
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

: >"$work/cat.txt"
: >"$work/korvo.txt"
for ((i = 0; i < runs; i++)); do
  seconds cat "$work/BIG.TIF" >>"$work/cat.txt"
  rm -f "$work/OUT.PRN"
  (cd "$work" && KORVO_DRIVES="C=$work" seconds "$OLDPWD/$build/bin/Korvo" BIG.TIF /P1 /FOUT.PRN) >>"$work/korvo.txt"
done
cat_median=$(cut -d' ' -f1 "$work/cat.txt" | median)
korvo_median=$(cut -d' ' -f1 "$work/korvo.txt" | median)
peak=$(cut -d' ' -f2 "$work/korvo.txt" | sort -n | tail -1)
echo "image: 7200 x $length CMYK, $(stat -c %s "$work/BIG.TIF") bytes; output $(stat -c %s "$work/OUT.PRN") bytes; $runs runs each"
echo "cat   median: ${cat_median} s"
echo "Korvo median: ${korvo_median} s"
awk -v k="$korvo_median" -v c="$cat_median" 'BEGIN { if (c > 0) printf "ratio Korvo / cat: %.2f\n", k / c; else print "ratio: cat too fast to time" }'
echo "Korvo peak resident size: $((peak / 1024)) MB ($peak kB)"
