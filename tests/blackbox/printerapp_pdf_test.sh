# PDF and PostScript straight to the printers: Ghostscript renders each page
# to CMYK at the job's resolution and each page, less the printers'
# margins, prints as Korvo prints the TIFF that the README's own gs command
# makes of it (cut by the margins). Multi-page documents, page ranges,
# copies collated and not, Korvo's settings, a page size named by the job,
# pages wider than the paper (turned, shrunk, or refused without scaling)
# and documents Ghostscript cannot read, through the real server.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"
command -v gs >/dev/null 2>&1 || { echo "skipped: ghostscript is not installed"; exit 77; }

# Two pages of different sizes: RGB, CMYK and gray paint, text and an image.
gs -q -dSAFER -sDEVICE=pdfwrite -o two.pdf -c "
  << /PageSize [288 216] >> setpagedevice
  0 0.4 1 setrgbcolor 36 36 144 108 rectfill 0.1 0.6 0 0.2 setcmykcolor 150 90 110 100 rectfill
  0 setgray /Helvetica findfont 28 scalefont setfont 40 170 moveto (Korvo PDF) show showpage
  << /PageSize [216 324] >> setpagedevice
  1 0 0 setrgbcolor 20 20 90 90 rectfill 0.5 setgray 100 150 80 150 rectfill
  0 0 1 setrgbcolor 4 setlinewidth 10 300 moveto 200 20 lineto stroke showpage"
gs -q -dSAFER -sDEVICE=ps2write -o one.ps -c "
  << /PageSize [216 144] >> setpagedevice 0.2 0.8 0.3 setrgbcolor 20 20 120 80 rectfill showpage"
check "documents made" test -s two.pdf -a -s one.ps

# page_tiffs DOCUMENT DPI NAME: the README's gs command, then each page less
# its margins (0.2 inch): NAME1.TIF, NAME2.TIF, ...
page_tiffs() {
  local document=$1 dpi=$2 name=$3 page
  gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=tiff32nc -r"$dpi" -sOutputFile="g$name%d.tif" "$document"
  for page in g"$name"*.tif; do
    "$MAKE_PWG" "$page" "${name}${page#g"$name"}" --crop $((dpi / 5))
  done
}
# korvo_pages OUT ARGS TIFF...: Korvo's jobs of the TIFFs one after another.
korvo_pages() {
  local out=$1 args=$2 tiff
  shift 2
  : >"$out"
  for tiff in "$@"; do
    # shellcheck disable=SC2086
    korvo PAGE.PRN "${tiff^^}" $args
    cat PAGE.PRN >>"$out"
  done
}

check "server starts" server_start
add_printer hp hp_designjet_650c
add_printer nova encad_novajet

page_tiffs two.pdf 300 p
page_tiffs two.pdf 150 q
page_tiffs one.ps 300 s
check "two pages rendered" test -e p1.tif -a -e p2.tif -a ! -e p3.tif

# expect_pdf NAME PRINTER FILE FORMAT "KORVO ARGS" "TIFFS" [ATTR LINES...]
expect_pdf() {
  local name=$1 printer=$2 file=$3 format=$4 args=$5 tiffs=$6 job
  shift 6
  job=$(ipp_print "$printer" "$file" "$format" "$name" "$@")
  check "$name: completed" test "$(ipp_wait "$printer" "$job")" = completed
  # shellcheck disable=SC2086
  korvo_pages "K-$name.PRN" "$args" $tiffs
  check "$name: Korvo's bytes of the pages" same_as "$(job_file "$name")" "K-$name.PRN"
}

expect_pdf hp-pdf hp two.pdf application/pdf "/P1 /R300" "p1.tif p2.tif"
expect_pdf nova-pdf nova two.pdf application/pdf "/P2 /R300" "p1.tif p2.tif"
expect_pdf nova-150 nova two.pdf application/pdf "/P2 /R150" "q1.tif q2.tif" "ATTR resolution printer-resolution 150dpi"
expect_pdf ps hp one.ps application/postscript "/P1 /R300" "s1.tif"
expect_pdf page2 hp two.pdf application/pdf "/P1 /R300" "p2.tif" "ATTR rangeOfInteger page-ranges 2-2"
expect_pdf collated nova two.pdf application/pdf "/P2 /R300" "p1.tif p2.tif p1.tif p2.tif" "ATTR integer copies 2"
expect_pdf uncollated nova two.pdf application/pdf "/P2 /R300" "p1.tif p1.tif p2.tif p2.tif" "ATTR integer copies 2" \
  "ATTR keyword multiple-document-handling separate-documents-uncollated-copies"
mkdir -p "$tables"
for s in $(seq 0 255); do printf '%04x%04x%04x%04x' $((s / 2)) $((255 - s)) $((s * s / 255)) $((s + 40)); done |
  sed 's/\(..\)\(..\)/\2\1/g' | xxd -r -p >"$tables/bent.tbl"
cp "$tables/bent.tbl" BENT.TBL
# Normal quality repeats rows: the page keeps its size.
expect_pdf settings hp two.pdf application/pdf "/P1 /R300 /G1.6 /B0.9 /TBENT.TBL /Q2" "p1.tif p2.tif" \
  "ATTR text korvo-gamma 1.6" "ATTR text korvo-brightness 0.9" "ATTR keyword korvo-color-table bent" \
  "ATTR enum print-quality 4"

# The program's own submit finds the PDF by its content.
out=$("$app" submit -d hp -t submitted two.pdf 2>&1)
check "submit: completed" test "$(ipp_wait hp "${out#hp-}")" = completed
korvo_pages SUB.PRN "/P1 /R300" p1.tif p2.tif
check "submit: Korvo's bytes" same_as "$(job_file submitted)" SUB.PRN

# A page size named by the job: the pages are fitted to it (A4 less its
# margins: 2360 x 3388 dots).
job=$(ipp_print hp two.pdf application/pdf a4 "ATTR keyword media iso_a4_210x297mm")
check "a4: completed" test "$(ipp_wait hp "$job")" = completed
check "a4: both pages on A4" test "$("$PCL_SUMMARY" "$(job_file a4)" | grep -c 'raster 2360x3388 at 300 dpi')" -eq 2

# Monochrome: black ink only.
job=$(ipp_print hp two.pdf application/pdf mono "ATTR keyword print-color-mode monochrome")
check "mono: completed" test "$(ipp_wait hp "$job")" = completed
check "mono: no colour dots" bash -c "! LC_ALL=C grep -aq \$'\\x1b\\\\*b[1-9][0-9]*V' '$(job_file mono)'"

# Pages wider than the 36-inch paper (at 75 dpi: 2670 dots printable). A
# 48 x 36 inch page turned a quarter prints at its size; a 40 x 60 inch one
# fits neither way and is shrunk to the paper's width; without scaling the
# job is refused, saying why.
gs -q -dSAFER -sDEVICE=pdfwrite -o wide.pdf -c "<< /PageSize [3456 2592] >> setpagedevice
  1 0 0 setrgbcolor 0 0 720 720 rectfill showpage"
gs -q -dSAFER -sDEVICE=pdfwrite -o huge.pdf -c "<< /PageSize [2880 4320] >> setpagedevice
  0 0 1 setrgbcolor 0 0 2880 720 rectfill showpage"
job=$(ipp_print hp wide.pdf application/pdf turned "ATTR resolution printer-resolution 75dpi")
check "turned: completed" test "$(ipp_wait hp "$job")" = completed
check "turned: says so" bash -c "ipptool -t -d job=$job '$(printer_uri hp)' '$work/wait.test' | grep -q 'turned a quarter to fit the 36-inch paper'"
check "turned: 36 x 48 inches less the margins" grep -q "raster 2672x3570 at 75 dpi" <<<"$("$PCL_SUMMARY" "$(job_file turned)")"
job=$(ipp_print hp huge.pdf application/pdf shrunk "ATTR resolution printer-resolution 75dpi")
check "shrunk: completed" test "$(ipp_wait hp "$job")" = completed
check "shrunk: says so" bash -c "ipptool -t -d job=$job '$(printer_uri hp)' '$work/wait.test' | grep -q 'printed at 89 % to fit the 36-inch paper'"
check "shrunk: the paper's width" bash -c "[[ '$("$PCL_SUMMARY" "$(job_file shrunk)")' =~ raster\ (26[0-9][0-9])x ]] && (( \${BASH_REMATCH[1]} <= 2672 ))"
job=$(ipp_print hp huge.pdf application/pdf unscaled "ATTR resolution printer-resolution 75dpi" \
  "ATTR keyword print-scaling none")
check "unscaled: aborted" test "$(ipp_wait hp "$job")" = aborted
check "unscaled: says why" bash -c "ipptool -t -d job=$job '$(printer_uri hp)' '$work/wait.test' | grep -q 'the paper prints 35.6 inches'"

# What Ghostscript cannot read ends the job with its reason, and nothing is sent.
printf '%%PDF-1.4\nthis is not a PDF at all\n' >broken.pdf
job=$(ipp_print hp broken.pdf application/pdf broken)
check "broken: aborted" test "$(ipp_wait hp "$job")" = aborted
check "broken: document-format-error" bash -c "[[ '$(last_reasons)' == *document-format-error* ]]"
check "broken: nothing sent" test ! -s "$(job_file broken)"
job=$(ipp_print hp two.pdf application/pdf nopage "ATTR rangeOfInteger page-ranges 5-6")
check "no such page: aborted" test "$(ipp_wait hp "$job")" = aborted

# A cancel while Ghostscript renders a large page: the job ends canceled
# within seconds, Ghostscript with it, and what was sent ends with the
# trailer (a 36 x 48 inch page at 300 dpi renders for a while).
gs -q -dSAFER -sDEVICE=pdfwrite -o slow.pdf -c "<< /PageSize [2592 3456] >> setpagedevice
  0 1 999 { dup 2.592 mul 0 moveto 3456 rlineto 0.5 setlinewidth stroke } for showpage"
job=$(ipp_print hp slow.pdf application/pdf slow)
sleep 0.3
"$app" cancel -d hp -j "$job" >/dev/null 2>&1
check "cancel: canceled" test "$(ipp_wait hp "$job")" = canceled
check "cancel: Ghostscript gone" bash -c "! pgrep -f 'pamcmyk3[2].*slow[.]pdf' >/dev/null"
check "cancel: nothing, or a page ended with its trailer" bash -c "[ ! -s '$(job_file slow)' ] || tail -c 12 '$(job_file slow)' | grep -q \"\$(printf '\\033\\*rC')\""

check "server still serving" server_alive
check "shutdown" server_stop
finish
