# Broken and hostile documents, clients that go away, cancellations, a
# printer that stops taking data and one that fails, through the real
# server: each job gets a clear end state and reason, the printer data are
# either nothing or jobs that end with the trailer (never a cut page made
# to look whole), the server never crashes, never hangs and goes on
# printing.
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
claims 2 billion lines|IMG.TIF tall.pwg --claim-height 2000000000 --lines 1|$raster|aborted|none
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

# job_field PRINTER JOB FIELD: a field of the job as the last ipp_wait saw it.
job_field() { sed -n "s/.*$3 ([^)]*) = //p" "$work/wait.out" | tail -1; }

# A client that goes away in the middle of its document: the document is
# spooled before anything is printed, so nothing is; the job ends aborted
# with the reason, and the next job prints. The first 60000 bytes of the
# raster come through a pipe, the rest never.
rm -f pipe.pwg go
mkfifo pipe.pwg
{ head -c 60000 good.pwg; while ! [ -e go ]; do sleep 0.05; done; } >pipe.pwg &
feeder=$!
"$app" submit -d hp -t gone -o document-format=image/pwg-raster pipe.pwg >/dev/null 2>&1 &
sender=$!
job=
for _ in $(seq 200); do
  job=$("$app" jobs -d hp | awk '$4 == "gone" {print $1}')
  [ -n "$job" ] && break
  sleep 0.05
done
check "client gone: the job is waiting for its document" test -n "$job"
kill "$sender" 2>/dev/null
wait "$sender" 2>/dev/null
touch go
wait "$feeder" 2>/dev/null
check "client gone: job aborted" test "$(ipp_wait hp "$job")" = aborted
check "client gone: the job says why" grep -q "did not arrive whole" <<<"$(job_field hp "$job" job-state-message)"
check "client gone: nothing printed" test "$(output_of "$(job_file gone)")" = none
check "client gone: server still serving" server_alive
check "client gone: the next job prints" test "$(ipp_wait hp "$(submit hp after good.pwg)")" = completed

# A page cut short and sent in chunks by ipptool: answered at once (the
# printer is not held until the client gives up), printed as far as it
# goes, the job aborted.
"$MAKE_PWG" IMG.TIF short.pwg --lines 100
print_request short.pwg image/pwg-raster chunked
timeout 20 ipptool -T 15 -c -t "$(printer_uri hp)" "$work/print.test" >"$work/chunked.out" 2>&1
job=$(sed -n 's/.*job-id (integer) = \([0-9]*\).*/\1/p' "$work/chunked.out")
check "chunked short page: answered at once" test -n "$job"
check "chunked short page: job aborted" test "$(ipp_wait hp "$job")" = aborted
check "chunked short page: ends with the trailer" test "$(output_of "$(job_file chunked)")" = cut

# A printer that fails: every kind of document ends aborted, saying that
# the printer did not take the data (aborted-by-system), never that the
# document was at fault.
"$app" add -d full -m hp_designjet_650c -v file:///dev/full >/dev/null 2>&1
printf '\033E\033*rB\033E' >raw.prn
documents="good.pwg IMG.TIF raw.prn"
if command -v gs >/dev/null 2>&1; then
  gs -q -dSAFER -sDEVICE=pdfwrite -o page.pdf -c "0 0 1 setrgbcolor 72 72 144 144 rectfill showpage" &&
    documents="$documents page.pdf"
fi
for document in $documents; do
  job=$(submit full "full-$document" "$document")
  check "failing printer, $document: aborted" test "$(ipp_wait full "$job")" = aborted
  check "failing printer, $document: the printer did not take the data" \
    grep -q "did not take" <<<"$(job_field full "$job" job-state-message)"
  reasons=$(job_field full "$job" job-state-reasons)
  check "failing printer, $document: reason $reasons" bash -c "[[ '$reasons' == *aborted-by-system* && '$reasons' != *document-* ]]"
done

# stalled_job NAME DOCUMENT [SUBMIT OPTIONS...]: a printer that takes
# 20000 bytes and then nothing until "resume" appears; the job is
# submitted and must make the printer "offline" while the server goes on
# answering; then it is cancelled and the printer resumed. Leaves the
# printer's data in NAME.slow.
stalled_job() {
  local name=$1 document=$2 offline=
  shift 2
  rm -f portfile resume
  "$SLOW_PRINTER" portfile "$name.slow" resume --take 20000 --timeout 120 &
  slow=$!
  for _ in $(seq 100); do [ -s portfile ] && break; sleep 0.05; done
  "$app" add -d "$name" -m encad_novajet -v "socket://127.0.0.1:$(cat portfile)" >/dev/null 2>&1
  job=$(submit "$name" "$name" "$document" "$@")
  for _ in $(seq 100); do
    [[ $(ipp_attribute "$name" printer-state-reasons) == *offline* ]] && { offline=yes; break; }
    sleep 0.1
  done
  check "$name: reported offline" test "$offline" = yes
  check "$name: the job says so" bash -c "'$app' status -d '$name' >/dev/null; grep -q 'taken no data' '$work/server.log'"
  check "$name: server still serving" test "$(ipp_attribute hp printer-state)" = idle
  "$app" cancel -d "$name" -j "$job" >/dev/null 2>&1
  touch resume
  check "$name: job canceled" test "$(ipp_wait "$name" "$job")" = canceled
  check "$name: offline no more" test "$(ipp_attribute "$name" printer-state-reasons)" = none
  wait "$slow"
}

# The native format, five copies side by side: more printer data (about
# 6 MB) than the sockets between hold. Cancelled on its sheet: the sheet
# ends with the trailer.
"$MAKE_CHART" BIG.TIF 2000 1500 >/dev/null
stalled_job stalled BIG.TIF -o copies=5
check "stalled printer: the sheet ends with the trailer" test "$(output_of stalled.slow)" = cut
# A raster page cancelled in its middle: the rows so far and the trailer.
"$MAKE_CHART" HUGE.TIF 5000 4000 >/dev/null
"$MAKE_PWG" HUGE.TIF huge.pwg
stalled_job slowpage huge.pwg
check "cancel mid-page: the page ends with the trailer" test "$(output_of slowpage.slow)" = cut

# A printer deleted while it prints: PAPPL deletes it (and frees its jobs)
# once the job ends; the server must not look at the freed job.
rm -f portfile resume
"$SLOW_PRINTER" portfile doomed.slow resume --take 20000 --timeout 120 &
slow=$!
for _ in $(seq 100); do [ -s portfile ] && break; sleep 0.05; done
"$app" add -d doomed -m encad_novajet -v "socket://127.0.0.1:$(cat portfile)" >/dev/null 2>&1
submit doomed doomed BIG.TIF >/dev/null
for _ in $(seq 100); do
  [[ $(ipp_attribute doomed printer-state-reasons) == *offline* ]] && break
  sleep 0.1
done
check "printer deleted while printing: delete answers" "$app" delete -d doomed
touch resume
wait "$slow"
for _ in $(seq 100); do
  "$app" printers | grep -qx doomed || break
  sleep 0.1
done
check "printer deleted while printing: gone once its job ended" bash -c "! '$app' printers | grep -qx doomed"
check "printer deleted while printing: the server goes on" test "$(ipp_attribute hp printer-state)" = idle

check "server still serving at the end" server_alive
check "shutdown" server_stop
finish
