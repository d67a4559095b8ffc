# The printers as IPP Everywhere printers: the PWG's own conformance test
# (ipp-everywhere.test of cups-ipp-utils, with the IPP/1.1 and 2.0 tests it
# includes) against both printers, once with a JPEG and once with a PWG
# raster page as the document, and the attributes a client chooses the
# right page by.
#
# The suite needs its PWG raster samples (not shipped with it) to exist:
# stand-ins of the same types and resolutions are made here, real pages
# where the printers take them (8-bit CMYK, sRGB and gray at 150 and 300
# dpi), a note where they do not (the suite skips those tests). Two
# expectations are left out, each a thing these printers cannot do on PAPPL
# 1.3.1 and so do not advertise: identify-actions (neither printer has a
# light, display or sound the application can reach) and overrides-supported
# (PAPPL does not apply page overrides, nor list them as a job attribute).
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"
suite=/usr/share/cups/ipptool
[ -e "$suite/ipp-everywhere.test" ] || { echo "skipped: no $suite/ipp-everywhere.test (cups-ipp-utils)"; exit 77; }
command -v gm >/dev/null 2>&1 || { echo "skipped: GraphicsMagick is not installed (it makes the JPEG)"; exit 77; }

check "server starts" server_start -o log-level=debug
add_printer hp hp_designjet_650c
add_printer nova encad_novajet
add_printer wide encad_novajet_60

# The documents: a JPEG photo, a PWG raster page, and the suite's samples.
"$MAKE_CHART" SAMPLE.TIF 240 160 >/dev/null
gm convert -size 600x400 gradient:red-blue photo.jpg
"$MAKE_PWG" SAMPLE.TIF page.pwg --margin 60
cp "$suite"/*.test .
sed -e '/EXPECT identify-actions-\(default\|supported\) /d' -e '/EXPECT overrides-supported /d' \
  ipp-everywhere.test >everywhere.test
check "two expectations left out, no more" test "$(diff ipp-everywhere.test everywhere.test | grep -c '^<')" -eq 4
for sample in $(sed -n 's/^\s*FILE \(pwg-raster-samples-.*\)/\1/p' everywhere.test | sort -u); do
  mkdir -p "$(dirname "$sample")"
  dpi=${sample#pwg-raster-samples-}
  dpi=${dpi%%dpi*}
  type=$(basename "$(dirname "$sample")")
  case $dpi/$type in
    150/cmyk-8 | 300/cmyk-8) "$MAKE_PWG" SAMPLE.TIF "$sample" --dpi "$dpi" --margin $((dpi / 5)) ;;
    150/srgb-8 | 300/srgb-8) "$MAKE_PWG" SAMPLE.TIF "$sample" --dpi "$dpi" --color srgb --margin $((dpi / 5)) ;;
    150/sgray-8 | 300/sgray-8) "$MAKE_PWG" SAMPLE.TIF "$sample" --dpi "$dpi" --color sgray --margin $((dpi / 5)) ;;
    *) echo "not a page: the printers do not take $type at $dpi dpi" >"$sample" ;;
  esac
done
# printer-up-time must be above 0.
sleep 1.1

# conforms PRINTER DOCUMENT: the whole suite passes, tests skipped aside.
conforms() {
  local out=$work/everywhere-$1-${2%.*}.out
  timeout 240 ipptool -V 2.0 -tf "$2" "$(printer_uri "$1")" everywhere.test >"$out" 2>&1
  local status=$? passed failed
  passed=$(grep -c '\[PASS\]' "$out")
  failed=$(grep -c '\[FAIL\]' "$out")
  echo "$1 with $2: $passed passed, $failed failed, $(grep -c '\[SKIP\]' "$out") skipped"
  [ "$status" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$passed" -gt 100 ] && return 0
  grep -B2 -A12 'FAIL\]' "$out" | grep -v '^        [a-z].* (.*) = ' | head -40
  tail -3 "$out"
  return 1
}
for printer in hp nova; do
  for document in photo.jpg page.pwg; do
    check "$printer: IPP Everywhere with $document" conforms $printer $document
  done
done

# What a client chooses the page by.
check "margins of 0.2 inch" test "$(ipp_attribute hp media-left-margin-supported)" = 508
check "no borderless" test "$(ipp_attribute hp media-top-margin-supported)" = 508
check "default page: on the roll" bash -c "[[ '$(ipp_attribute hp media-col-default)' == *media-size-name=na_arch-e_36x48in*media-source=main-roll* ]]"
check "the roll is a roll" bash -c "[[ '$(ipp_attribute hp media-ready)' == roll_main-roll_36x1800in,na_arch-d_24x36in ]]"
check "pages come out in order" test "$(ipp_attribute hp output-bin-supported)" = face-down
check "portrait by default" test "$(ipp_attribute nova orientation-requested-default)" = portrait
check "four inks" test "$(ipp_attribute nova printer-supply-description)" = "Cyan Ink,Magenta Ink,Yellow Ink,Black Ink"
check "ink levels unknown" bash -c "[[ '$(ipp_attribute nova printer-supply)' == *level=-2* ]]"
check "the 60-inch NovaJet takes a 60-inch roll" bash -c "[[ '$(ipp_attribute wide media-supported)' == *roll_max_60x1800in* ]]"
check "60 inches loaded" bash -c "[[ '$(ipp_attribute wide media-ready)' == roll_main-roll_60x1800in,* ]]"
check "the drivers" bash -c "'$app' drivers 2>/dev/null | grep -q 'encad_novajet_50'"

# The attributes do not grow with the requests (PAPPL 1.3.1 added its
# strings languages again on every one).
size_of_attributes() {
  ipptool -tv "$(printer_uri hp)" get-printer-attributes.test 2>&1 | sed -n 's/.*RECEIVED: \([0-9]*\) bytes.*/\1/p' | head -1
}
before=$(size_of_attributes)
for _ in $(seq 30); do size_of_attributes >/dev/null; done
check "the attributes keep their size ($before bytes)" test -n "$before" -a "$(size_of_attributes)" = "$before"

# On the loopback address the printers are not announced to the network.
check "not advertised" bash -c "! grep -q 'Registering DNS-SD' '$work/server.log'"
check "server still serving" server_alive
check "shutdown" server_stop
finish
