# End to end through CUPS: a scheduler of the test's own adds the printer
# application's printers as IPP Everywhere queues (lpadmin -m everywhere
# asks the printer itself), lp prints a small PDF, CUPS renders it and
# sends it as raster (Apple or PWG, as CUPS prefers), and a whole, valid
# job reaches the file device: the family's header, a raster of the page's
# size, every row, the trailer.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"
source "$here/cups_lib.sh"
command -v gs >/dev/null 2>&1 || { echo "skipped: ghostscript is not installed (it makes the PDF)"; exit 77; }
for filter in pdftopdf gstoraster rastertopwg; do
  [ -e /usr/lib/cups/filter/$filter ] || { echo "skipped: CUPS's $filter filter is not installed (cups, cups-filters)"; exit 77; }
done
cups_start
trap 'cups_stop; server_cleanup' EXIT

# A 4 x 3 inch PDF: a blue square and a black bar, one inch from the corner.
gs -q -dSAFER -sDEVICE=pdfwrite -o small.pdf -c \
  "<< /PageSize [288 216] >> setpagedevice 0 0 1 setrgbcolor 72 72 72 72 rectfill 0 setgray 180 72 36 72 rectfill showpage"
check "PDF made" test -s small.pdf

check "server starts" server_start
add_printer hp hp_designjet_650c
add_printer nova encad_novajet
for printer in hp nova; do
  check "$printer: IPP Everywhere queue" lpadmin -p "KORVO_$printer" -E -v "$(printer_uri $printer)" -m everywhere
  # The scheduler sets a new queue's filters up once it has read the PPD
  # (it then keeps its cache); a job sent before that cannot be converted.
  for _ in $(seq 100); do [ -e "$cups/cache/KORVO_$printer.data" ] && break; sleep 0.1; done
  # High quality: CUPS renders at the printer's highest resolution.
  check "$printer: lp takes the PDF" lp -d "KORVO_$printer" -t "pdf-$printer" -o media=na_letter_8.5x11in \
    -o print-quality=5 small.pdf >/dev/null
  if ! queue_done "KORVO_$printer" "$(job_file "pdf-$printer")"; then
    check "$printer: job sent" false
    lpstat -o
    grep "^E" "$cups/log/error_log" | tail -5
  fi
  job=$("$app" jobs -d $printer | awk -v name="pdf-$printer" '$4 == name {print $1}')
  check "$printer: job completed" test "$(ipp_wait $printer "$job")" = completed
  summary=$("$PCL_SUMMARY" "$(job_file "pdf-$printer")")
  echo "$printer: $summary"
  check "$printer: a whole, valid job" whole_job "$(job_file "pdf-$printer")"
  family=$([ $printer = hp ] && echo hp || echo novajet)
  check "$printer: the page's raster" grep -Eq "^job 1: $family raster 243[0-9]x3180 at 300 dpi" <<<"$summary"
  check "$printer: dots where the PDF has ink" bash -c "[[ '$summary' =~ dots\ [1-9][0-9]*\ in ]]"
done

check "server still serving" server_alive
check "shutdown" server_stop
finish
