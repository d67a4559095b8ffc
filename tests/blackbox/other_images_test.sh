# The README's "Other images" commands, run as they stand there: each turns
# what Korvo refuses into a TIFF that it prints, and prints as it should.
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in tiffcp gm gs; do
  command -v $tool >/dev/null || { echo "$tool missing (scripts/setup.sh installs it): skipped"; exit 77; }
done
sed -n '/^## Other images/,/^## /p' "$root/README.md" | sed -n 's/^    //p' >commands.sh
check "the README has the commands" test "$(grep -c '^tiffcp\|^gm convert\|^gs ' commands.sh)" -eq 5

# Their inputs: a compressed chart, the chart with 16 bits per ink and with
# an alpha channel, an RGB photo, a PDF of two pages.
"$MAKE_CHART" CHART.TIF 120 90
tiffcp -c lzw CHART.TIF poster-lzw.tif
gm convert CHART.TIF -depth 16 -compress None deep.tif
gm convert CHART.TIF -matte -compress None alpha.tif
tiffcp -p separate CHART.TIF planar.tif
gm convert -size 96x64 gradient:red-blue photo.jpg
cat >drawing.ps <<'PS'
%!PS
<< /PageSize [72 36] >> setpagedevice
1 0 0 setrgbcolor 0 0 36 36 rectfill 0 0 1 0 setcmykcolor 36 0 36 18 rectfill showpage
0 0 0 setrgbcolor 0 0 72 36 rectfill showpage
PS
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite -sOutputFile=drawing.pdf drawing.ps

# What Korvo says to them as they are.
cp poster-lzw.tif LZW.TIF
gm convert photo.jpg -compress None RGB.TIF
run_korvo refused.txt LZW.TIF /P1 /FX.PRN
check "a compressed TIFF is refused: status 11" test "$status" -eq 11
run_korvo refused.txt RGB.TIF /P1 /FX.PRN
check "an RGB TIFF is refused: status 10" test "$status" -eq 10
run_korvo refused.txt drawing.pdf /P1 /FX.PRN
check "a PDF is refused: status 6" test "$status" -eq 6
cp deep.tif D16.TIF
run_korvo refused.txt D16.TIF /P1 /FX.PRN
check "16 bits per ink are refused: status 10" test "$status" -eq 10
check "16 bits per ink: what and how" grep -q "16 bits per ink.*gm convert IN.tif -depth 8" refused.txt.err
cp alpha.tif CMYKA.TIF
run_korvo refused.txt CMYKA.TIF /P1 /FX.PRN
check "an alpha channel is refused: status 5" test "$status" -eq 5
check "an alpha channel: what and how" grep -q "5 samples per pixel.*+matte" refused.txt.err
cp planar.tif PLANES.TIF
run_korvo refused.txt PLANES.TIF /P1 /FX.PRN
check "inks in planes are refused: status 10" test "$status" -eq 10
check "inks in planes: what and how" grep -q "tiffcp -p contig" refused.txt.err
tiffcp -p contig PLANES.TIF CONTIG.TIF
run_korvo job.txt CONTIG.TIF /P2 /FCONTIG.PRN
run_korvo job.txt CHART.TIF /P2 /FCHART.PRN
check "the planes put together print as the chart" cmp -s CONTIG.PRN CHART.PRN

bash -e commands.sh >commands.out 2>&1
check "the commands run" test "$?" -eq 0 || cat commands.out

# Each result prints; and as it does from one strip of its pixels (so Korvo
# read the file the tool wrote as the tool meant it).
for tif in poster.tif poster8.tif flat.tif photo.tif page1.tif page2.tif; do
  run_korvo job.txt "$tif" /P2 /FOUT.PRN
  check "$tif prints" test "$status" -eq 0
  tiffcp -c none -p contig -r 1000000 "$tif" ONE.TIF
  run_korvo job.txt ONE.TIF /P2 /FONE.PRN
  check "$tif prints as its pixels are" cmp -s OUT.PRN ONE.PRN
done
run_korvo job.txt CHART.TIF /P2 /FCHART.PRN
run_korvo job.txt poster.tif /P2 /FPOSTER.PRN
check "the unpacked TIFF prints as the chart it was packed from" cmp -s CHART.PRN POSTER.PRN
# The PDF's 1 x 0.5 inch page at 300 dpi: 300 x 150 dots.
run_korvo job.txt page1.tif /P1 /I
check "the page at the printer's resolution" grep -q " 256 .* 300  Image Width" job.txt
# And its colours as they print (the picture of the dots, averaged over an
# area): the red square red, the yellow bar yellow, the rest paper.
KORVO_PREVIEW=$work/page1.png run_korvo job.txt page1.tif /P1 /FPAGE.PRN
area() { gm convert page1.png -crop "$1" -scale '1x1!' -depth 8 txt:- | grep -o '([ 0-9,]*)' | tr -d '( )'; }
check "red prints red" test "$(area 100x100+25+25)" = 236,0,0
check "yellow prints yellow" test "$(area 100x50+175+95)" = 255,242,0
check "white stays paper" test "$(area 100x50+175+10)" = 255,255,255
# The photo's gradient from red (top) to blue (bottom) prints so.
KORVO_PREVIEW=$work/page1.png run_korvo job.txt photo.tif /P2 /FPHOTO.PRN
IFS=, read -r r g b <<<"$(area 96x8+0+0)"
check "the photo's red prints red ($r,$g,$b)" test "$r" -gt 180 -a "$g" -lt 100 -a "$b" -lt 100
IFS=, read -r r g b <<<"$(area 96x8+0+56)"
check "the photo's blue prints blue ($r,$g,$b)" test "$b" -gt 120 -a "$r" -lt 100 -a "$g" -lt 100

finish
