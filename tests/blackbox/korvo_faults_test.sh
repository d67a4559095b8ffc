# Faults around a job: each gets its answer and exit status, and nothing
# half-written is left where a user would trust it.
source "$(dirname "$0")/lib.sh"
"$MAKE_CHART" IMG.TIF 400 300

# The output disk full (the host's /dev/full as drive D:).
KORVO_DRIVES="C=$work,D=/dev" run_korvo full.txt IMG.TIF /P1 '/FD:\FULL'
check "disk full: status 3" test "$status" -eq 3
check "disk full: said so" grep -qF "the output file D:\\FULL" full.txt.err

# The output file cannot be made (a folder has its name).
mkdir OUT.PRN
run_korvo dir.txt IMG.TIF /P1 /FOUT.PRN
check "output not writable: status 3" test "$status" -eq 3
check "output not writable: message" grep -qx "Cannot write the output file OUT.PRN" dir.txt
rmdir OUT.PRN

# The log cannot be written: a warning, the job itself goes on.
rm -f Korvo.log
mkdir Korvo.log
run_korvo log.txt IMG.TIF /P1 /FOUT.PRN
check "log not writable: job done" test "$status" -eq 0
check "log not writable: warning" grep -q "the log .*Korvo.log could not be written" log.txt.err
check "log not writable: printer file whole" bash -c "tail -c 9 OUT.PRN | grep -q 'PG;'"
rmdir Korvo.log

# The printer port goes away in the middle of the job (a print program that
# stops reading after 1000 bytes).
KORVO_LPT2="|head -c 1000" run_korvo port.txt IMG.TIF /P2 /L2
check "port gone: status 14" test "$status" -eq 14
check "port gone: logged" grep -qi "lost\|did not" Korvo.log

# Standard input closed and no terminal: the key waits return at once.
timeout 10 "$KORVO" nothing.tif /P1 <&- >closed.txt 2>&1
check "closed input: no hang, status 7" test "$?" -eq 7

finish
