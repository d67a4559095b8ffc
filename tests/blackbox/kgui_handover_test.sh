# The hand-over both ways, end to end in a real terminal: Korvo with no
# arguments opens Kgui; a print in Kgui writes do_kor.bat, which the
# built-in interpreter runs: Korvo with the command text exactly as written
# (trailing blanks included), then the batch deletes itself. Long host
# names are picked under their 8.3 aliases and the job prints that file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kgui_lib.sh"

mkdir ART TBL
"$MAKE_CHART" "ART/poster print.tif" 40 30 >/dev/null
"$MAKE_CHART" "ART/poster proof.tif" 24 20 >/dev/null
head -c 2048 /dev/zero >TBL/GREY.TBL
# What Korvo prints for each of the two images, run directly.
cp "ART/poster proof.tif" PROOF.TIF
cp "ART/poster print.tif" PRINT.TIF
"$KORVO" PROOF.TIF /P2 /FPROOF.REF </dev/null >/dev/null 2>&1
"$KORVO" PRINT.TIF /P2 /FPRINT.REF </dev/null >/dev/null 2>&1
rm -f PROOF.TIF PRINT.TIF Korvo.log
check "reference jobs written" test -s PROOF.REF -a -s PRINT.REF

# One copy to an output file.
start_pane "$KORVO"
check "Korvo without arguments opens Kgui" wait_for "[Current Selections]"
keys Enter
check "the picker" wait_for "[Select Tif File]"
keys Tab Down Enter  # the folders: .., ART, TBL, [C]
check "into ART" wait_for "C:\\ART\\*.*"
check "long names under their aliases" wait_row 10 "POS~IF4N.TIF"
check "the second alias" wait_row 11 "POS~W77M.TIF"
keys Enter
check "TIFF chosen" wait_row 6 "C:\\ART\\POS~IF4N.TIF"
click 18 20
keys Down Enter
check "NovaJet chosen" wait_row 18 "│ NovaJet III  │"
click 18 60
type_text "proof.prn"
keys Enter
check "output file typed" wait_row 18 "│ proof.prn    │"
keys Escape
check "the job ran and the shell is back" test "$(exit_status)" = 0
check "printer file written" test -s PROOF.PRN
check "the chosen file was printed" cmp -s PROOF.PRN PROOF.REF
check "not the other one" test "$(cmp -s PROOF.PRN PRINT.REF; echo $?)" = 1
check "the batch deleted itself" test ! -e do_kor.bat
check "command line as Korvo read it" grep -qxF $'Command line: C:\\ART\\POS~IF4N.TIF /P2/FPROOF.PRN\r' Korvo.log
check "settings saved" test "$(head -n 1 Kgui.dat)" = $'C:\\ART\\POS~IF4N.TIF\r'

# Again, from the saved settings: two copies and a colour table, whose
# padded name ends the command line with blanks. A copies job goes to the
# printer port through a temporary job file; the port is a file here.
rm -f Korvo.log
start_pane "KORVO_LPT1=$work/lpt1.out $KORVO"
check "saved settings shown" wait_row 6 "C:\\ART\\POS~IF4N.TIF"
click 12 20
type_text "2"
keys Enter
check "two copies" wait_row 12 "│ 2            │"
click 15 20
check "the table picker" wait_for "[Select Color Table]"
keys Tab Down Down Enter
check "into TBL" wait_for "C:\\TBL\\*.*"
keys Enter
check "table chosen" wait_row 15 "│ GREY.TBL     │"
keys Escape
check "the copies job ran" test "$(exit_status)" = 0
check "the whole command, trailing blanks too" \
  grep -qxF $'Command line: C:\\ART\\POS~IF4N.TIF /P2/FPROOF.PRN/C2/TC:\\TBL\\GREY.TBL    \r' Korvo.log
check "the batch deleted itself again" test ! -e do_kor.bat
check "copies saved" test "$(sed -n 9p Kgui.dat)" = $' 2\r'

finish
