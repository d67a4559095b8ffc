#!/usr/bin/env bash
# Installs what is missing (scripts/setup.sh), builds the programs, makes a
# CMYK test chart and prints it with Korvo to a printer file, leaving a
# picture of the status screen. Everything lands in out/:
#   out/CHART.TIF   the chart (ramps of each ink, the 16 ink combinations, a photo-like area)
#   out/CHART.PRN   the HP DesignJet 650C job, 300 dpi, 8 x 10 inches
#   out/screen.png  the status screen as it was when the job ended
#   out/preview.png a picture of the dots the job sent (KORVO_PREVIEW)
#   out/Korvo.log   the processing log
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target Korvo Kgui make_chart
mkdir -p out
out=$(cd out && pwd)
"$build/bin/make_chart" "$out/CHART.TIF" 2400 3000
# The out folder is drive C: for this run; the program's log lands beside it.
cp "$build/bin/Korvo" "$out/Korvo"
cd "$out"
rm -f CHART.PRN screen.png preview.png
KORVO_DRIVES="C=$out" KORVO_SCREENSHOT="$out/screen.png" KORVO_PREVIEW="$out/preview.png" \
  ./Korvo CHART.TIF /P1 /R300 /FCHART.PRN </dev/null
echo "printer file: $out/CHART.PRN ($(stat -c %s CHART.PRN) bytes)"
echo "status screen: $out/screen.png"
echo "the dots sent: $out/preview.png"
echo "log: $out/Korvo.log"
