# End to end through CUPS, as a print shop's desktops print: a scheduler of
# the test's own adds the printer application's printers as IPP Everywhere
# queues (lpadmin -m everywhere asks the printer itself, with no option
# given) and as a raw queue, and lp prints without and with options. The
# right page arrives: a PDF as PDF, rendered by the printer application, on
# the queue's default page (the roll's, not Letter), pages in order, the
# copies of a picture, a CMYK TIFF as Korvo prints it; through the raw queue
# the document and every option (Korvo's own too) as they are.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"
source "$here/cups_lib.sh"
command -v gs >/dev/null 2>&1 || { echo "skipped: ghostscript is not installed (it makes the PDF)"; exit 77; }
command -v gm >/dev/null 2>&1 || { echo "skipped: GraphicsMagick is not installed (it makes the picture)"; exit 77; }
for filter in pdftopdf; do
  [ -e /usr/lib/cups/filter/$filter ] || { echo "skipped: CUPS's $filter filter is not installed (cups-filters)"; exit 77; }
done
cups_start
trap 'cups_stop; server_cleanup' EXIT

# printed QUEUE NAME: waits until the queue's job NAME has reached the printer file.
printed() {
  if queue_done "$1" "$(job_file "$2")"; then return 0; fi
  lpstat -o
  grep "^E" "$cups/log/error_log" | tail -5
  return 1
}
# completed PRINTER NAME: the printer application's job NAME completed.
completed() {
  local job
  job=$("$app" jobs -d "$1" | awk -v name="$2" '$4 == name {print $1}' | tail -1)
  [ -n "$job" ] && test "$(ipp_wait "$1" "$job")" = completed
}

# A 4 x 3 inch PDF, a 36 x 48 inch poster, three pages, a photo, a CMYK TIFF.
gs -q -dSAFER -sDEVICE=pdfwrite -o small.pdf -c \
  "<< /PageSize [288 216] >> setpagedevice 0 0 1 setrgbcolor 72 72 72 72 rectfill 0 setgray 180 72 36 72 rectfill showpage"
gs -q -dSAFER -sDEVICE=pdfwrite -o poster.pdf -c \
  "<< /PageSize [2592 3456] >> setpagedevice 1 0 0 setrgbcolor 0 0 2592 720 rectfill showpage"
gs -q -dSAFER -sDEVICE=pdfwrite -o three.pdf -c "<< /PageSize [288 216] >> setpagedevice
  1 0 0 setrgbcolor 0 0 100 100 rectfill showpage 0 1 0 setrgbcolor 0 0 150 100 rectfill showpage
  0 0 1 setrgbcolor 0 0 200 100 rectfill showpage"
"$MAKE_CHART" IMG.TIF 400 300 >/dev/null
"$MAKE_PWG" IMG.TIF photo.png --png
check "documents made" test -s small.pdf -a -s poster.pdf -a -s three.pdf -a -s photo.png

check "server starts" server_start
add_printer hp hp_designjet_650c
add_printer nova encad_novajet
# 75 dpi by default keeps the 36 x 48 inch poster small (2670 x 3570 dots).
"$app" modify -d nova -o printer-resolution-default=75dpi >/dev/null 2>&1
for printer in hp nova; do
  check "$printer: IPP Everywhere queue" lpadmin -p "KORVO_$printer" -E -v "$(printer_uri $printer)" -m everywhere
  # The scheduler sets a new queue's filters up once it has read the PPD
  # (it then keeps its cache); a job sent before that cannot be converted.
  for _ in $(seq 100); do [ -e "$cups/cache/KORVO_$printer.data" ] && break; sleep 0.1; done
done
ppd=$cups/root/ppd/KORVO_hp.ppd
check "the queue's default page is the roll's, not Letter" grep -q '^\*DefaultPageSize: ARCHE' "$ppd"
check "the queue sends PDF as PDF" grep -q 'application/vnd.cups-pdf application/pdf' "$ppd"
check "the queue keeps the pages' order" grep -q '^\*DefaultOutputOrder: Normal' "$ppd"
check "the queue's sizes have the printers' margins" grep -q '^\*ImageableArea Letter: "14.4 14.4 597.6 777.6"' "$ppd"

# A PDF with a page size of its own.
check "hp: lp takes the PDF" lp -d KORVO_hp -t pdf-hp -o media=na_letter_8.5x11in small.pdf >/dev/null
check "hp: sent" printed KORVO_hp pdf-hp
check "hp: completed" completed hp pdf-hp
summary=$("$PCL_SUMMARY" "$(job_file pdf-hp)")
check "hp: a whole, valid job" whole_job "$(job_file pdf-hp)"
check "hp: Letter less the margins" grep -Eq "^job 1: hp raster 243[0-9]x3180 at 300 dpi" <<<"$summary"
check "hp: dots where the PDF has ink" bash -c "[[ '$summary' =~ dots\ [1-9][0-9]*\ in ]]"

# No options at all: the poster arrives at its 36 x 48 inches, not on Letter.
check "poster: lp takes it" lp -d KORVO_nova -t poster poster.pdf >/dev/null
check "poster: sent" printed KORVO_nova poster
check "poster: completed" completed nova poster
check "poster: 36 x 48 inches less the margins" grep -q "^job 1: novajet raster 2672x3570 at 75 dpi" \
  <<<"$("$PCL_SUMMARY" "$(job_file poster)")"

# Three pages come out in order (each page a job: the first has the narrowest bar).
check "three: lp takes it" lp -d KORVO_nova -t three -o media=na_letter_8.5x11in three.pdf >/dev/null
check "three: sent" printed KORVO_nova three
check "three: completed" completed nova three
widths=$("$PCL_SUMMARY" "$(job_file three)" | sed -n 's/.* in \([0-9]*\),[0-9]*-\([0-9]*\),.*/\2 \1/p' | awk '{print $1 - $2}')
check "three: in order" test "$(tr '\n' ' ' <<<"$widths")" = "$(sort -n <<<"$widths" | tr '\n' ' ')"
check "three: three pages" test "$(wc -l <<<"$widths")" -eq 3

# A picture passes through CUPS; the printer makes its copies.
check "photo: lp -n 3" lp -d KORVO_hp -t photo -n 3 photo.png >/dev/null
check "photo: sent" printed KORVO_hp photo
check "photo: completed" completed hp photo
check "photo: three copies" test "$("$PCL_SUMMARY" "$(job_file photo)" | grep -c '^job')" -eq 3

# A CMYK TIFF: CUPS converts it unless it is sent raw; raw it prints as
# Korvo prints it, at the printer's resolution whatever the quality (CUPS
# asks for normal quality, each row twice, /Q2).
korvo TIFF.PRN IMG.TIF /P1 /R300 /Q2
check "tiff: lp -o raw" lp -d KORVO_hp -t tiff -o raw IMG.TIF >/dev/null
check "tiff: sent" printed KORVO_hp tiff
check "tiff: completed" completed hp tiff
check "tiff: Korvo's bytes" same_as "$(job_file tiff)" TIFF.PRN

# A raw queue hands every document and option on as they are: Korvo's
# settings, copies, and a PDF page at the document's own size.
check "raw queue" lpadmin -p RAW_hp -E -v "$(printer_uri hp)" -m raw -o print-color-mode-default=color
check "raw tiff: lp with Korvo's settings" lp -d RAW_hp -t rawtiff -o korvo-gamma=1.5 -o print-quality=4 IMG.TIF >/dev/null
check "raw tiff: sent" printed RAW_hp rawtiff
check "raw tiff: completed" completed hp rawtiff
korvo RAW.PRN IMG.TIF /P1 /R300 /G1.5 /Q2
check "raw tiff: Korvo's bytes of /G1.5 /Q2" same_as "$(job_file rawtiff)" RAW.PRN
check "raw pdf: lp" lp -d RAW_hp -t rawpdf -n 2 small.pdf >/dev/null
check "raw pdf: sent" printed RAW_hp rawpdf
check "raw pdf: completed" completed hp rawpdf
check "raw pdf: two 4 x 3 inch pages" test "$("$PCL_SUMMARY" "$(job_file rawpdf)" | grep -c 'raster 1080x780 at 300 dpi')" -eq 2

check "server still serving" server_alive
check "shutdown" server_stop
finish
