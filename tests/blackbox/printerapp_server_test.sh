# The printer application for real: its server on a loopback port with a
# private state folder, both printers on a file device, jobs sent with
# ipptool and with the program's own submit. Every job's printer file must
# hold the bytes Korvo writes for the same pixels and the same settings.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"

jobs_compared=0


# The pages hold the chart inside the printers' margins (0.2 inch: 60 dots
# at 300 dpi, 30 at 150), which the printers cut off: what is printed is
# the chart, as Korvo prints it.
"$MAKE_CHART" IMG.TIF 400 300 >/dev/null
"$MAKE_PWG" IMG.TIF img.pwg --margin 60
"$MAKE_PWG" IMG.TIF img150.pwg --dpi 150 --margin 30
"$MAKE_PWG" IMG.TIF srgb.pwg --color srgb --margin 60 --converted-tiff SRGB.TIF
# A colour table that bends every ink (16-bit little-endian levels).
for s in $(seq 0 255); do
  printf '%04x%04x%04x%04x' $((s / 2)) $((255 - s)) $((s * s / 255)) $((s + 40))
done | sed 's/\(..\)\(..\)/\2\1/g' | xxd -r -p >BENT.TBL
check "colour table is 2048 bytes" test "$(stat -c %s BENT.TBL)" -eq 2048
mkdir -p "$tables"
cp BENT.TBL "$tables/bent.tbl"

check "server starts" server_start
check "listens on the loopback address only" bash -c "ss -ltn 2>/dev/null | grep -q ':$port ' && ! ss -ltn | grep ':$port ' | grep -vq '127.0.0.1:$port\|\[::1\]:$port'"
check "state in the XDG state folder" test -d "$work/state/korvo-printer/spool"
add_printer hp hp_designjet_650c
add_printer nova encad_novajet
check "both printers there" bash -c "'$app' printers | sort | tr '\n' ' ' | grep -qx 'hp nova '"
# Printers added in this run have their own numbers at once: the
# sub-commands that go by number work on them.
check "each printer its printer-id" test "$(ipp_attribute hp printer-id),$(ipp_attribute nova printer-id)" = 1,2
"$app" add -d spare -m encad_novajet -v file:///dev/null >/dev/null 2>&1
check "default -d on a printer added now" "$app" default -d nova
check "it is the default" test "$("$app" default)" = nova
check "delete on a printer added now" "$app" delete -d spare
check "it is gone" bash -c "! '$app' printers | grep -qx spare"
"$app" default -d hp >/dev/null
check "the colour table is offered" test "$(ipp_attribute hp korvo-color-table-supported)" = none,bent

# expect_job NAME PRINTER FILE FORMAT KORVO-ARGS [ATTR LINES...]: prints
# with ipptool and compares with Korvo's file for the same job.
expect_job() {
  local name=$1 printer=$2 file=$3 format=$4 args=$5
  shift 5
  local job state
  job=$(ipp_print "$printer" "$file" "$format" "$name" "$@")
  state=$(ipp_wait "$printer" "$job")
  check "$name: completed" test "$state" = completed
  # shellcheck disable=SC2086
  jobs_compared=$((jobs_compared + 1))
  korvo "K$jobs_compared.PRN" $args
  check "$name: Korvo's bytes" same_as "$(job_file "$name")" "K$jobs_compared.PRN"
}

for p in 1 2; do
  printer=$([ $p = 1 ] && echo hp || echo nova)
  expect_job "defaults$p" $printer img.pwg image/pwg-raster "IMG.TIF /P$p /R300"
  expect_job "table$p" $printer img.pwg image/pwg-raster "IMG.TIF /P$p /R300 /TBENT.TBL" \
    "ATTR keyword korvo-color-table bent"
  expect_job "gamma$p" $printer img.pwg image/pwg-raster "IMG.TIF /P$p /R300 /G1.7 /B0.8" \
    "ATTR text korvo-gamma 1.7" "ATTR text korvo-brightness 0.8"
  expect_job "all$p" $printer img.pwg image/pwg-raster "IMG.TIF /P$p /R300 /G0.6 /B1.3 /TBENT.TBL" \
    "ATTR text korvo-gamma 0.6" "ATTR text korvo-brightness 1.3" "ATTR keyword korvo-color-table bent"
done
# Print quality is the row repetition; the raster's own resolution counts.
expect_job draft hp img.pwg image/pwg-raster "IMG.TIF /P1 /R300 /Q3" "ATTR enum print-quality 3"
expect_job normal nova img.pwg image/pwg-raster "IMG.TIF /P2 /R300 /Q2" "ATTR enum print-quality 4"
expect_job res150 hp img150.pwg image/pwg-raster "IMG.TIF /P1 /R150"
# sRGB lines, by the documented conversion, print as the CMYK pixels it gives.
expect_job srgb nova srgb.pwg image/pwg-raster "SRGB.TIF /P2 /R300"
# The native format: the TIFF itself.
expect_job tiff hp IMG.TIF image/tiff "IMG.TIF /P1 /R300"
expect_job tifftable nova IMG.TIF image/tiff "IMG.TIF /P2 /R300 /TBENT.TBL /G1.5" \
  "ATTR keyword korvo-color-table bent" "ATTR text korvo-gamma 1.5"

# Quality repeats rows and never changes a print's size: a TIFF asked for
# normal quality prints at the printer's 300 dpi (PAPPL alone would take
# 150 dpi for it), each row twice; a resolution is asked for by itself.
expect_job tiffnormal hp IMG.TIF image/tiff "IMG.TIF /P1 /R300 /Q2" "ATTR enum print-quality 4"
expect_job tiff150 nova IMG.TIF image/tiff "IMG.TIF /P2 /R150" "ATTR resolution printer-resolution 150dpi"

# Pages the printers cannot print end their job with the reason and send
# nothing: a page of 1-bit pixels (PAPPL keeps a page of its own for it and
# hands the client's bits on as 8-bit lines), a page wider than the paper
# once its margins are off (at 75 dpi: 2670 dots printable of 36 inches).
"$MAKE_PWG" IMG.TIF onebit.pwg --bits 1 --claim-width 800 --claim-height 10
"$MAKE_CHART" WIDE.TIF 2671 20 >/dev/null
"$MAKE_PWG" WIDE.TIF wide.pwg --dpi 75 --margin 15
for refused in "onebit|the printer takes 8-bit CMYK, RGB and gray" "wide|the paper prints 35.6 inches"; do
  name=${refused%%|*}
  job=$(ipp_print hp "$name.pwg" image/pwg-raster "$name")
  check "$name: aborted" test "$(ipp_wait hp "$job")" = aborted
  check "$name: says why" grep -q "${refused#*|}" "$work/wait.out"
  check "$name: nothing sent" test ! -s "$(job_file "$name")"
done

# Monochrome: black ink only, every colour plane sent empty.
job=$(ipp_print hp srgb.pwg image/pwg-raster mono "ATTR keyword print-color-mode monochrome")
check "monochrome: completed" test "$(ipp_wait hp "$job")" = completed
check "monochrome: a whole job" whole_job "$(job_file mono)"
check "monochrome: no colour dots" bash -c "! LC_ALL=C grep -aq \$'\\x1b\\\\*b[1-9][0-9]*V' '$(job_file mono)'"
check "monochrome: black dots" bash -c "LC_ALL=C grep -aq \$'\\x1b\\\\*b[1-9][0-9]*W' '$(job_file mono)'"

# A picture on larger media: a 400 x 300 PNG of 300 ppi is centred on a
# 6 x 4 inch page (1800 x 1200 dots), and the page less its margins (1680
# x 1080) is printed one pixel a dot: the bytes are Korvo's for a TIFF of
# that part of the page, the picture at (640, 390).
"$MAKE_PWG" IMG.TIF img.png --png --converted-tiff PAGE.TIF --page 1680 1080 --at 640 390
expect_job larger hp img.png image/png "PAGE.TIF /P1 /R300" "ATTR keyword print-scaling none" \
  "ATTR collection media-col { MEMBER collection media-size { MEMBER integer x-dimension 15240 MEMBER integer y-dimension 10160 } }"
summary=$("$PCL_SUMMARY" "$(job_file larger)")
check "larger: the page less its margins is the raster" grep -q "raster 1680x1080 at 300 dpi, rows 1081" <<<"$summary"
# Dots only where the picture is (a row later: the first raster row is
# blank; error shares reach one dot beyond its right edge and a few rows
# below).
check "larger: blank around the picture" bash -c "[[ '$summary' =~ in\ (64[0-9]),(39[0-9])-(10[0-9][0-9]),(69[0-9]) ]] && (( \${BASH_REMATCH[1]} >= 640 && \${BASH_REMATCH[2]} >= 391 && \${BASH_REMATCH[3]} <= 1040 && \${BASH_REMATCH[4]} <= 695 ))"

# The printer's own settings: a default colour table chosen for the printer
# is kept in its state and used by jobs that name none.
"$app" modify -d nova -o korvo-color-table-default=bent -o korvo-gamma-default=1.2 >/dev/null 2>&1
check "default table set" test "$(ipp_attribute nova korvo-color-table-default)" = bent
expect_job defaulttable nova img.pwg image/pwg-raster "IMG.TIF /P2 /R300 /TBENT.TBL /G1.2"

# The program's own submit, over its private socket: the TIFF by its content.
out=$("$app" submit -d hp -t submitted IMG.TIF 2>&1)
check "submit: job queued" bash -c "[[ '$out' == hp-* ]]"
check "submit: completed" test "$(ipp_wait hp "${out#hp-}")" = completed
korvo SUB1.PRN IMG.TIF /P1 /R300
check "submit: Korvo's bytes" same_as "$(job_file submitted)" SUB1.PRN
out=$("$app" submit -d nova -t submitted2 -o korvo-gamma=2.5 -o print-quality=draft img.pwg 2>&1)
check "submit with options: completed" test "$(ipp_wait nova "${out#nova-}")" = completed
korvo SUB2.PRN IMG.TIF /P2 /R300 /TBENT.TBL /G2.5 /Q3
check "submit with options: Korvo's bytes" same_as "$(job_file submitted2)" SUB2.PRN

# Copies of the native format are Korvo's copies: every sheet a whole job
# with as many images across as fit, as Korvo sends them to its port.
job=$(ipp_print hp IMG.TIF image/tiff copies "ATTR integer copies 3")
check "copies: completed" test "$(ipp_wait hp "$job")" = completed
KORVO_LPT1=$work/port.prn "$KORVO" IMG.TIF /P1 /R300 /C3 </dev/null >/dev/null 2>&1
check "copies: Korvo's bytes on its port" same_as "$(job_file copies)" port.prn

check "status answers" bash -c "'$app' status | grep -q 'Running'"
check "jobs lists them" bash -c "'$app' jobs -d hp | grep -q completed"
check "shutdown ends the server" server_stop
check "state kept" grep -q "korvo-color-table-default bent" "$work/state/korvo-printer/korvo-printer.state"

# A state written before the printers had margins (the roll as an ARCH E
# sheet, no margins) is corrected when it is read.
old='bottom="0" left="0" length="121920" name="na_arch-e_36x48in" right="0" source="main-roll" top="0" type="stationery" width="91440"'
sed -i -e "s|^media-col-default .*|media-col-default $old|" -e "s|^media-col-ready0 .*|media-col-ready0 $old|" \
  "$work/state/korvo-printer/korvo-printer.state"
check "server starts again" server_start
check "old state: the roll a roll" bash -c "[[ '$(ipp_attribute hp media-ready)' == roll_main-roll_36x1800in,* ]]"
check "old state: the default page has the margins" bash -c "[[ '$(ipp_attribute hp media-col-default)' == *media-left-margin=508* ]]"
check "shutdown again" server_stop

finish
