# PNG and JPEG through the real server: each picture is read and checked
# before PAPPL places it on the page, so that a file that is not what it
# says, is cut short or damaged ends its job at once with the reason (PAPPL's
# own PNG filter never ends on those), a picture larger than PAPPL's limits
# prints, copies print, and on the roll a page is as long as the picture.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"
command -v gm >/dev/null 2>&1 || { echo "skipped: GraphicsMagick is not installed (it makes the pictures)"; exit 77; }

state_and_message() {
  local state
  state=$(ipp_wait "$1" "$2")
  echo "$state: $(sed -n 's/.*job-state-message (textWithoutLanguage) = //p' "$work/wait.out" | tail -1)"
}

"$MAKE_CHART" IMG.TIF 400 300 >/dev/null
# A 400 x 300 PNG of 300 ppi on the 36-inch roll, a job naming no page
# size: the page is the roll's width and as long as the picture, the
# picture centred across; less the margins, 10680 x 300 dots with the
# picture at (5140, 0).
"$MAKE_PWG" IMG.TIF img.png --png --converted-tiff ROLL.TIF --page 10680 300 --at 5140 0
gm convert img.png -quality 92 -density 300 -units PixelsPerInch img.jpg
check "server starts" server_start
add_printer hp hp_designjet_650c
add_printer nova encad_novajet

job=$(ipp_print hp img.png image/png roll)
check "roll: completed" test "$(ipp_wait hp "$job")" = completed
korvo ROLL.PRN ROLL.TIF /P1 /R300
check "roll: a page as long as the picture, Korvo's bytes" same_as "$(job_file roll)" ROLL.PRN

# Copies: each one page, one after another (CUPS passes a picture through
# and leaves its copies to the printer).
job=$(ipp_print nova img.png image/png copies "ATTR integer copies 3")
check "copies: completed" test "$(ipp_wait nova "$job")" = completed
korvo ONE.PRN ROLL.TIF /P2 /R300
cat ONE.PRN ONE.PRN ONE.PRN >THREE.PRN
check "copies: three pages" same_as "$(job_file copies)" THREE.PRN

job=$(ipp_print hp img.jpg image/jpeg jpeg "ATTR integer copies 2")
check "jpeg: completed" test "$(ipp_wait hp "$job")" = completed
check "jpeg: two pages of the picture" test "$("$PCL_SUMMARY" "$(job_file jpeg)" | grep -c 'raster 10680x300 at 300 dpi')" -eq 2

# A picture wider than PAPPL's 16384 pixels prints, read at half the
# pixels and shrunk to the roll's width.
gm convert -size 20000x40 gradient:red-blue wide.png
job=$(ipp_print hp wide.png image/png wide)
check "wide: completed" test "$(ipp_wait hp "$job")" = completed
check "wide: across the paper" grep -q "raster 10680x" <<<"$("$PCL_SUMMARY" "$(job_file wide)")"

# Broken pictures: the job ends at once with the reason, nothing printed.
printf 'not a picture at all' >notpng.png
head -c 3000 img.png >cut.png
cp img.png damaged.png
printf 'XXXXXXXXXXXXXXXX' | dd of=damaged.png bs=1 seek=200 conv=notrunc status=none
cp notpng.png notjpeg.jpg
head -c 2000 img.jpg >cut.jpg
# name | file | format | message
cases="\
not a PNG|notpng.png|image/png|not a PNG
PNG cut short|cut.png|image/png|ends before its last row
PNG damaged|damaged.png|image/png|cannot be read
not a JPEG|notjpeg.jpg|image/jpeg|not a JPEG
JPEG cut short|cut.jpg|image/jpeg|ends before its last row"
n=0
while IFS='|' read -r name file format message; do
  n=$((n + 1))
  started=$(date +%s)
  job=$(ipp_print hp "$file" "$format" "broken$n")
  got=$(state_and_message hp "$job")
  check "$name: aborted ($got)" bash -c "[[ '$got' == aborted:*'$message'* ]]"
  check "$name: at once" test $(($(date +%s) - started)) -lt 10
  check "$name: nothing printed" test ! -s "$(job_file "broken$n")"
done <<<"$cases"

# And the printer goes on printing.
job=$(ipp_print hp img.png image/png after)
check "after them: completed" test "$(ipp_wait hp "$job")" = completed
check "after them: Korvo's bytes" same_as "$(job_file after)" ROLL.PRN
check "server still serving" server_alive
check "shutdown" server_stop
finish
