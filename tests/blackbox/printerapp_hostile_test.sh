# Broken and hostile documents, clients that go away, cancellations and a
# printer that stops taking data, through the real server: each job gets a
# clear end state, the printer data are either nothing or jobs that end
# with the trailer (never a cut page made to look whole), the server never
# crashes and goes on printing.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"
SLOW_PRINTER=$bin/slow_printer

"$MAKE_CHART" IMG.TIF 400 300 >/dev/null
"$MAKE_PWG" IMG.TIF good.pwg
check "server starts" server_start -o stall-time=2
add_printer hp hp_designjet_650c

# What a printer file holds: "none" (no file or empty), "whole" (whole
# jobs), "cut" (the last job ends with the trailer before all its rows),
# "broken" (anything else).
output_of() {
  local file=$1 summary
  [ -s "$file" ] || { echo none; return; }
  summary=$("$PCL_SUMMARY" "$file")
  if [ $? -eq 0 ]; then echo whole
  elif [[ $(tail -1 <<<"$summary") == *", trailer, not whole" ]]; then echo cut
  else echo broken; fi
}

# name | how the document is made (make_pwg arguments, or a file) | submit options | job state | printer file
raster=document-format=image/pwg-raster
tiff=document-format=image/tiff
cases="\
cut short after 100 of 300 lines|IMG.TIF cut.pwg --lines 100|$raster|aborted|cut
header claims 900 lines, 300 come|IMG.TIF long.pwg --claim-height 900 --lines 300|$raster|aborted|cut
second page cut short|IMG.TIF pages.pwg --pages 2 --lines 50|$raster|aborted|cut
wider than a line holds|IMG.TIF wide.pwg --claim-width 16383 --lines 2|$raster|aborted|none
claims 4 billion dots a line|IMG.TIF huge.pwg --claim-width 4294967295 --lines 1|$raster|aborted|none
no lines|IMG.TIF flat.pwg --claim-height 0 --lines 0|$raster|aborted|none
16 bits a colour|IMG.TIF deep.pwg --bits 16 --lines 3|$raster|aborted|none
600 dpi|IMG.TIF fine.pwg --dpi 600|$raster|aborted|none
colour space CMY|IMG.TIF cmy.pwg --space 5 --lines 3|$raster|aborted|none
not a page header|IMG.TIF junk.pwg --junk|$raster|aborted|none
whole page again|IMG.TIF again.pwg|$raster|completed|whole
TIFF cut in its pixels|file:cut.tif|$tiff|completed|whole
TIFF compressed|file:lzw.tif|$tiff|aborted|none
not a TIFF at all|file:notiff.tif|$tiff|aborted|none
colour table that is not there|IMG.TIF table.pwg|korvo-color-table=missing|aborted|none"

head -c 200000 IMG.TIF >cut.tif
cp IMG.TIF lzw.tif
# Compression (tag 259) is the fifth entry of make_chart's directory: make it 5, LZW.
printf '\x05' | dd of=lzw.tif bs=1 seek=$((8 + 2 + 4 * 12 + 8)) conv=notrunc status=none
printf 'PK\x03\x04 not an image' >notiff.tif

n=0
while IFS='|' read -r name make options state expected; do
  n=$((n + 1))
  if [[ $make == file:* ]]; then
    document=${make#file:}
  else
    # shellcheck disable=SC2086
    "$MAKE_PWG" $make
    document=$(awk '{print $2}' <<<"$make")
  fi
  job=$(submit hp "case$n" "$document" -o "$options")
  got=$([ -n "$job" ] && ipp_wait hp "$job")
  check "$name: job $got, expected $state" test "$got" = "$state"
  got=$(output_of "$(job_file "case$n")")
  check "$name: printer file $got, expected $expected" test "$got" = "$expected"
  check "$name: server still serving" server_alive
done <<<"$cases"

# A page that comes slowly: the first 60000 bytes of the raster through a
# pipe, the rest when the file "go" appears.
slow_page() {
  rm -f pipe.pwg go
  mkfifo pipe.pwg
  { head -c 60000 good.pwg; while ! [ -e go ]; do sleep 0.05; done; tail -c +60001 good.pwg; } >pipe.pwg &
  feeder=$!
  "$app" submit -d hp -t "$1" -o document-format=image/pwg-raster pipe.pwg >/dev/null 2>&1 &
  sender=$!
  job=
  for _ in $(seq 200); do
    job=$("$app" jobs -d hp | awk -v name="$1" '$2 == "processing" && $4 == name {print $1}')
    [ -n "$job" ] && [ -s "$(job_file "$1")" ] && return 0
    sleep 0.05
  done
  return 1
}

# A client that goes away in the middle of a page: the job is aborted, its
# page ends with the trailer, the next job prints.
check "client gone: the page is printing" slow_page gone
kill "$sender" 2>/dev/null
wait "$sender" 2>/dev/null
touch go
wait "$feeder" 2>/dev/null
check "client gone: job aborted" test "$(ipp_wait hp "$job")" = aborted
check "client gone: the page ends with the trailer" test "$(output_of "$(job_file gone)")" = cut
check "client gone: server still serving" server_alive
check "client gone: the next job prints" test "$(ipp_wait hp "$(submit hp after good.pwg)")" = completed

# Cancelled in the middle of a page: the rows so far and the trailer, the
# job canceled.
check "cancel mid-page: the page is printing" slow_page slowpage
"$app" cancel -d hp -j "$job" >/dev/null 2>&1
touch go
wait "$sender" "$feeder" 2>/dev/null
check "cancel mid-page: job canceled" test "$(ipp_wait hp "$job")" = canceled
check "cancel mid-page: the page ends with the trailer" test "$(output_of "$(job_file slowpage)")" = cut

# A printer that stops taking data: a printer state ("offline") while it
# waits, gone once it takes data again; a cancel then ends the job there.
rm -f portfile resume
"$SLOW_PRINTER" portfile slow.prn resume --take 20000 --timeout 120 &
slow=$!
for _ in $(seq 100); do [ -s portfile ] && break; sleep 0.05; done
"$app" add -d slow -m encad_novajet -v "socket://127.0.0.1:$(cat portfile)" >/dev/null 2>&1
# Five copies side by side: more printer data (about 6 MB) than the
# sockets between hold.
"$MAKE_CHART" BIG.TIF 2000 1500 >/dev/null
job=$(submit slow stalled BIG.TIF -o copies=5)
offline=
for _ in $(seq 100); do
  [[ $(ipp_attribute slow printer-state-reasons) == *offline* ]] && { offline=yes; break; }
  sleep 0.1
done
check "stalled printer: reported offline" test "$offline" = yes
check "stalled printer: the job says so" bash -c "'$app' status -d slow >/dev/null; grep -q 'taken no data' '$work/server.log'"
check "stalled printer: server still serving" test "$(ipp_attribute hp printer-state)" = idle
"$app" cancel -d slow -j "$job" >/dev/null 2>&1
touch resume
check "stalled printer: job canceled" test "$(ipp_wait slow "$job")" = canceled
reasons=$(ipp_attribute slow printer-state-reasons)
check "stalled printer: offline no more" test "$reasons" = none
wait "$slow"
check "stalled printer: the sheet ends with the trailer" test "$(output_of slow.prn)" = cut

check "server still serving at the end" server_alive
check "shutdown" server_stop
finish
