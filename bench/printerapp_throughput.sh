#!/usr/bin/env bash
# Times a 24 x 36 inch page at 300 dpi (7200 x 10800 CMYK pixels) through
# the printer application's server against Korvo on the same pixels, side
# by side in one run: Korvo on the TIFF to a file; the server printing the
# same pixels sent as PWG raster and the TIFF itself (each spooled, then
# printed), each to a file device. A job is timed from its submission to
# the last write of its printer file (the file's modification time): the
# poll that waits for the job's end does not count. Every printer file
# must be Korvo's bytes. Prints the medians, the ratios to Korvo and the
# server's peak resident size while it prints, and the decoding alone of
# the PWG raster page's lines, by libcups and by the server's decoder.
# Usage: bench/printerapp_throughput.sh [RUNS] [LENGTH]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
length=${2:-10800}
build=${BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target Korvo make_chart korvo-printer make_pwg korvo_pwg_decode >/dev/null
bin=$PWD/$build/bin
[ -x "$bin/korvo-printer" ] || { echo "korvo-printer was not built (PAPPL missing)"; exit 1; }
work=$(mktemp -d)
app=$work/korvo-printer-bench$$
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -f "/run/$(basename "$app").sock"
  rm -rf "$work"
}
trap cleanup EXIT
ln -s "$bin/korvo-printer" "$app"
mkdir -p "$work/state" "$work/tmp" "$work/out"
export XDG_STATE_HOME=$work/state TMPDIR=$work/tmp

"$bin/make_chart" "$work/BIG.TIF" 7200 "$length" >/dev/null
# The printers cut 0.2 inch (60 dots at 300 dpi) off every side of a page:
# the image sits inside a blank border of that much, as a client sends it.
"$bin/make_pwg" "$work/BIG.TIF" "$work/big.pwg" --margin 60
cat "$work/BIG.TIF" "$work/big.pwg" >/dev/null  # into the page cache

"$app" server -o log-file="$work/server.log" -o log-level=warn -o job-folders="$work/out" </dev/null >/dev/null 2>&1 &
server=$!
# Up once it says it is running (a sub-command sent before that would start
# a private server of its own).
for _ in $(seq 100); do "$app" status 2>/dev/null | grep -q Running && break; sleep 0.1; done
"$app" add -d big -m hp_designjet_650c -v "file://$work/out" >/dev/null
rss() { awk '/^VmRSS/ {print $2}' "/proc/$server/status"; }
idle_rss=$(rss)

now() { date +%s%N; }
: >"$work/korvo.txt"
: >"$work/raster.txt"
: >"$work/tiff.txt"
peak=0
for ((i = 0; i < runs; i++)); do
  rm -f "$work/OUT.PRN"
  start=$(now)
  (cd "$work" && KORVO_DRIVES="C=$work" "$bin/Korvo" BIG.TIF /P1 /R300 /FOUT.PRN </dev/null >/dev/null 2>&1)
  echo $(( ($(now) - start) / 1000 )) >>"$work/korvo.txt"

  for kind in raster tiff; do
    document=$([ $kind = raster ] && echo big.pwg || echo BIG.TIF)
    start=$(now)
    job=$("$app" submit -d big -t "$kind$i" "$work/$document")
    # The server's size is sampled while it prints.
    while "$app" jobs -d big | awk -v id="${job#big-}" '$1 == id && ($2 == "pending" || $2 == "processing") {found=1} END {exit !found}'; do
      r=$(rss); [ "$r" -gt "$peak" ] && peak=$r
      sleep 0.01
    done
    written=$(stat -c %.9Y "$work/out/$kind$i.prn")
    awk -v w="$written" -v s="$start" 'BEGIN {printf "%d\n", (w * 1e9 - s) / 1000}' >>"$work/$kind.txt"
    cmp -s "$work/OUT.PRN" "$work/out/$kind$i.prn" || { echo "the $kind job's printer file is not Korvo's"; exit 1; }
    rm -f "$work/out/$kind$i.prn"
  done
done
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$server/status")
median() { sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%.3f", m / 1e6}'; }
korvo=$(median <"$work/korvo.txt")
raster=$(median <"$work/raster.txt")
tiff=$(median <"$work/tiff.txt")
echo "page: 7200 x $length CMYK at 300 dpi; TIFF $(stat -c %s "$work/BIG.TIF") bytes, PWG raster $(stat -c %s "$work/big.pwg") bytes, printer file $(stat -c %s "$work/OUT.PRN") bytes; $runs runs each, medians"
echo "Korvo, TIFF to a file:           $korvo s"
echo "server, PWG raster to a file:    $raster s  ($(awk -v a="$raster" -v b="$korvo" 'BEGIN {printf "%.2f", a / b}') x Korvo)"
echo "server, TIFF to a file:          $tiff s  ($(awk -v a="$tiff" -v b="$korvo" 'BEGIN {printf "%.2f", a / b}') x Korvo)"
echo "server resident size: idle $((idle_rss / 1024)) MB, peak while printing $((peak / 1024)) MB (sampled), high-water mark $((hwm / 1024)) MB"
"$bin/korvo_pwg_decode" "$work/big.pwg" "$runs"
