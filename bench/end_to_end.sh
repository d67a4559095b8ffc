#!/usr/bin/env bash
# Times Korvo end to end on a generated 7200 x 10800 CMYK TIFF (24 x 36
# inches at 300 dpi, about 311 MB) side by side in one run: `cat` of the
# file, a plain loop of the serial job's reads and arithmetic
# (korvo_tight_loop), the job on the serial path (KORVO_THREADS=1) and on
# threads, and the same job scaled to twice each side (/S48x72: four times
# the dots). Each
# round runs every case once, in turn; the medians, the ratios of the
# targets and every case's peak resident size are printed at the end.
#
#   bench/end_to_end.sh [RUNS] [LENGTH]
#
# KORVO_BENCH_THREADS: the thread counts to time besides 1 (default "4
# default"; "default" leaves KORVO_THREADS unset: the cores the job may
# use). KORVO_BENCH_PREFIX runs every case under a command (taskset -c 0,1:
# two cores). BUILD_DIR: the build folder (default build-release).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
length=${2:-10800}
build=${BUILD_DIR:-build-release}
read -r -a threadCounts <<<"${KORVO_BENCH_THREADS:-4 default}"
read -r -a prefix <<<"${KORVO_BENCH_PREFIX:-}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target Korvo make_chart korvo_tight_loop >/dev/null
# The files in memory where /dev/shm can take them: no disk in the times.
work=$(mktemp -d -p "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")" korvo-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$build/bin/make_chart" "$work/BIG.TIF" 7200 "$length"
cat "$work/BIG.TIF" >/dev/null  # into the page cache
korvo=$PWD/$build/bin/Korvo
tight=$PWD/$build/bin/korvo_tight_loop
# Twice each side: 48 inches by twice the image's length at 300 dpi.
twice=$(awk -v l="$length" 'BEGIN { printf "/S48x%g", 2 * l / 300 }')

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
# The printer file of a case: a DOS name (as Korvo makes it, in capitals),
# its letters and digits, 8 at most.
prn() { local base=${1//[^a-zA-Z0-9]/}; base=${base^^}; echo "${base:0:8}.PRN"; }
# job NAME THREADS SWITCHES...: Korvo on the image, to its printer file.
job() {
  local name=$1 threads=$2
  shift 2
  rm -f "$work/$(prn "$name")"
  local env=(env)
  if [ "$threads" = default ]; then
    env+=(-u KORVO_THREADS "KORVO_DRIVES=C=$work")
  else
    env+=("KORVO_DRIVES=C=$work" "KORVO_THREADS=$threads")
  fi
  (cd "$work" && run "$name" "${env[@]}" "$korvo" BIG.TIF /P1 "/F$(prn "$name")" "$@")
}
median() { cut -d' ' -f1 "$work/$1.txt" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
peak() { cut -d' ' -f2 "$work/$1.txt" | grep -E '^[0-9]+$' | sort -n | tail -1; }

cases=(cat tight serial scaled-serial)
for t in "${threadCounts[@]}"; do cases+=("threads-$t" "scaled-$t"); done
for ((i = 0; i < runs; i++)); do
  run cat cat "$work/BIG.TIF"
  run tight "$tight" "$work/BIG.TIF"
  job serial 1
  job scaled-serial 1 "$twice"
  for t in "${threadCounts[@]}"; do
    job "threads-$t" "$t"
    job "scaled-$t" "$t" "$twice"
  done
done

echo "image: 7200 x $length CMYK, $(stat -c %s "$work/BIG.TIF") bytes; $runs runs of each case${prefix:+, under ${prefix[*]}}; $(nproc) cores here"
for name in "${cases[@]}"; do
  printf '%-16s median %8.4f s   peak resident %6d kB\n' "$name" "$(median "$name")" "$(peak "$name")"
done
for t in "${threadCounts[@]}"; do
  cmp -s "$work/$(prn serial)" "$work/$(prn "threads-$t")" && same=same || same=DIFFERENT
  cmp -s "$work/$(prn scaled-serial)" "$work/$(prn "scaled-$t")" && sameScaled=same || sameScaled=DIFFERENT
  echo "printer data at $t threads: $same as serial; scaled: $sameScaled"
done

ratio() {  # ratio LABEL NUMERATOR DENOMINATOR TARGET-TEXT
  awk -v a="$(median "$2")" -v b="$(median "$3")" -v label="$1" -v target="$4" \
    'BEGIN { if (b > 0) printf "%-44s %6.2f   (target %s)\n", label, a / b, target }'
}
echo "ratios of the medians:"
ratio "serial / cat" serial cat "at most 10"
ratio "serial / tight loop" serial tight "at most 1.10"
for t in "${threadCounts[@]}"; do
  ratio "threads $t / cat" "threads-$t" cat "at most 4"
  ratio "serial / threads $t (speed-up)" serial "threads-$t" "at least 2.5"
  ratio "scaled / unscaled, threads $t" "scaled-$t" "threads-$t" "at most 4.5"
done
ratio "scaled / unscaled, serial" scaled-serial serial "at most 4.5"
most=0
for name in "${cases[@]}"; do
  [ "$name" = cat ] && continue
  p=$(peak "$name")
  [ "$p" -gt "$most" ] && most=$p
done
echo "largest peak resident size of the jobs: $((most / 1024)) MB ($most kB; target at most 16 MB)"
