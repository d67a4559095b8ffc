# Korvo printing to its printer ports: a plain file, a device-like target
# (a named pipe that a reader drains, as a printer driver would), a print
# program; copies; and the exit statuses of ports that fail.
source "$(dirname "$0")/lib.sh"

"$MAKE_CHART" chart.tif 120 40 >/dev/null

# The reference: each family's job in a file.
for p in 1 2; do
  run_korvo file$p.txt chart.tif /P$p /Ffile$p.prn
  check "P$p to a file" test "$status" -eq 0
done

# The same jobs through the ports, all at once (the HP pen test waits
# about half a minute each time).
pids=()
for p in 1 2; do
  mkfifo "fifo$p"
  cat "fifo$p" >"fifo$p.out" &
  KORVO_LPT1="$work/plain$p.prn" "$KORVO" chart.tif /P$p </dev/null >plain$p.txt 2>&1 &
  pids+=($!)
  KORVO_LPT2="$work/fifo$p" "$KORVO" chart.tif /P$p /L2 </dev/null >fifo$p.txt 2>&1 &
  pids+=($!)
  KORVO_LPT3="|dd of=$work/program$p.out status=none" "$KORVO" chart.tif /P$p /L3 </dev/null >program$p.txt 2>&1 &
  pids+=($!)
done
statuses=()
for pid in "${pids[@]}"; do
  wait "$pid"
  statuses+=($?)
done
wait
check "port jobs end with 0" test "${statuses[*]}" = "0 0 0 0 0 0"
for p in 1 2; do
  check "P$p plain file as printer" cmp -s FILE$p.PRN plain$p.prn
  check "P$p device-like printer" cmp -s FILE$p.PRN fifo$p.out
  check "P$p print program" cmp -s FILE$p.PRN program$p.out
  check "P$p port job prints nothing" test ! -s plain$p.txt
done

# Copies: four, two across at 75 dots per inch (2670 dots of paper, 1000
# per image), go out as two sheets from the temporary job file.
"$MAKE_CHART" wide.tif 1000 8 >/dev/null
run_korvo side.txt wide.tif /P2 /R75 /D /Fside.prn
: >Korvo.log
KORVO_LPT1="$work/copies.prn" run_korvo copies.txt wide.tif /P2 /R75 /C4
check "copies job ends with 0" test "$status" -eq 0
check "copies are two sheets" cmp -s copies.prn <(cat SIDE.PRN SIDE.PRN)
check "no temporary files left" test -z "$(ls -A | grep '^~')"
check "two copy records" test "$(grep -c '^Printed Copy' Korvo.log)" -eq 2
check "copies messages as lines" grep -qx "Sending multiple copies to LPT1:" copies.txt
check "last sheet message" grep -qx "Now Printing 4 of 4 " copies.txt
check "copies through a print program" env KORVO_LPT1="|dd of=$work/copies2.prn status=none" \
  "$KORVO" wide.tif /P2 /R75 /C4 </dev/null >/dev/null 2>&1
check "each sheet one print job" cmp -s copies2.prn SIDE.PRN

# Ports that fail.
KORVO_LPT1="$work/no/such/folder/lpt1" run_korvo noopen.txt chart.tif /P2
check "port that cannot be opened: 3" test "$status" -eq 3
check "port that cannot be opened: message" grep -q "Cannot open the printer port LPT1 (" noopen.txt
# A port named in UTF-8 is shown as it is named, on the screen's last
# lines and in a copies job's refusal alike.
for switches in "" "/C2"; do
  KORVO_LPT1="$work/no/such/drücker" run_korvo noopen.txt chart.tif /P2 $switches
  check "port named in UTF-8 ($switches): shown as named" grep -q "(.*/no/such/drücker): No such file" noopen.txt
done

KORVO_LPT1="|korvo-no-such-print-program" run_korvo noprogram.txt chart.tif /P2
check "missing print program: 3" test "$status" -eq 3
# A folder named like the print program is no program: a copies job is
# refused before it starts.
mkdir -p bin/lpr-folder
PATH="$work/bin:$PATH" KORVO_LPT1="|lpr-folder" run_korvo folderprogram.txt chart.tif /P2 /C2
check "print program that is a folder: 3 at once" test "$status" -eq 3
check "print program that is a folder: said" grep -q "the print program lpr-folder is not found" folderprogram.txt

run_korvo noport.txt chart.tif /P2 /L5
check "no LPT5: 3" test "$status" -eq 3
check "no LPT5: message" grep -qx "There is no printer port LPT5: use /L1 to /L4" noport.txt

KORVO_LPT1=/dev/full run_korvo full.txt chart.tif /P2
check "printer refusing data: 14" test "$status" -eq 14
check "printer refusing data: said" grep -q "did not take all of the job" full.txt.err

KORVO_LPT1="|true" run_korvo short.txt chart.tif /P2
check "print program not reading: 14" test "$status" -eq 14
check "print program not reading: said" grep -q "ended without reading the last" short.txt.err

printf 'cat >/dev/null\necho "lp: The printer or class does not exist." >&2\nexit 1\n' >fail.sh
KORVO_LPT1="|sh $work/fail.sh" run_korvo fail.txt chart.tif /P2
check "failing print program: 14" test "$status" -eq 14
check "failing print program: why" grep -q "exited with status 1: lp: The printer or class does not exist." fail.txt.err
check "failing print program: logged" grep -q "^Printer Data Lost: LPT1 exited with status 1" Korvo.log

KORVO_LPT1=/dev/full run_korvo copyfail.txt wide.tif /P2 /R75 /C2
check "copy that does not reach the port: 14" test "$status" -eq 14

# A named pipe whose reader goes away in the middle of the job: lost data
# (status 14, said and logged), not a silent death by SIGPIPE. The job is
# far larger than a pipe holds (about 740 KB against 64 KB), so that its
# end is written after the reader has gone, however the two are scheduled.
"$MAKE_CHART" long.tif 1600 1200 >/dev/null
mkfifo gone.fifo
head -c 1000 gone.fifo >/dev/null &
: >Korvo.log
KORVO_LPT1="$work/gone.fifo" run_korvo gone.txt long.tif /P2
check "reader gone: 14" test "$status" -eq 14
check "reader gone: said" grep -q "did not take all of the job" gone.txt.err
check "reader gone: logged" grep -q "^Printer Data Lost at line" Korvo.log
check "reader gone: still a named pipe" test -p gone.fifo

finish
