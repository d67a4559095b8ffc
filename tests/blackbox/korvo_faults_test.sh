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
check "output not writable: message" grep -qx "Cannot write the output file OUT.PRN: it is a folder" dir.txt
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

# A disk that fills under the printer file (a file size limit stands in for
# it): no part of the job is left and an earlier file stays as it was. With
# SIGXFSZ ignored the write fails (status 3); with its default the job is
# stopped by it in order (status 153).
printf 'an earlier job' >LIMIT.PRN
(trap '' XFSZ; ulimit -f 8; "$KORVO" IMG.TIF /P1 /FLIMIT.PRN </dev/null >limit.txt 2>limit.txt.err)
check "file size limit: status 3" test "$?" -eq 3
check "file size limit: earlier file kept" test "$(cat LIMIT.PRN)" = "an earlier job"
check "file size limit: nothing half left" test -z "$(ls -A | grep korvo-)"
check "file size limit: said so" grep -q "the output file LIMIT.PRN could not be written whole" limit.txt.err
(ulimit -f 8; "$KORVO" IMG.TIF /P1 /FLIMIT.PRN </dev/null >limit.txt 2>&1)
check "file size limit signal: status 153" test "$?" -eq 153
check "file size limit signal: earlier file kept" test "$(cat LIMIT.PRN)" = "an earlier job"
check "file size limit signal: nothing half left" test -z "$(ls -A | grep korvo-)"
check "file size limit signal: logged" grep -q "^Processing Stopped by SIGXFSZ at" Korvo.log
(trap '' XFSZ; ulimit -f 8; "$KORVO" IMG.TIF /P1 /C2 </dev/null >limit.txt 2>&1)
check "file size limit, copies: status 3" test "$?" -eq 3
check "file size limit, copies: no temporary job file" test ! -e '~Temp.rle'

# A printer port that is a named pipe whose reader comes late: the job
# waits for it and nothing is lost.
"$MAKE_CHART" SMALL.TIF 120 40 >/dev/null
run_korvo small.txt SMALL.TIF /P2 /Fsmall.prn
mkfifo late.fifo
KORVO_LPT1="$work/late.fifo" "$KORVO" SMALL.TIF /P2 </dev/null >late.txt 2>&1 &
pid=$!
sleep 1
cat late.fifo >late.out
wait $pid
check "late reader: status 0" test "$?" -eq 0
check "late reader: every byte" cmp -s late.out SMALL.PRN

# Signals to a job whose print program is running: the program is ended
# first (no normal end of its input), the run ends by the signal.
printf 'sleep 1\ncat > "%s/got"\necho whole > "%s/printed"\n' "$work" "$work" >queue.sh
for program in "sh $work/queue.sh" "sleep 1237"; do
  rm -f got printed
  KORVO_LPT1="|$program" "$KORVO" IMG.TIF /P2 /S20x15 </dev/null >queue.txt 2>&1 &
  pid=$!
  for _ in $(seq 250); do pgrep -f "^$program" >/dev/null && break; sleep 0.02; done
  sleep 0.2
  kill -TERM $pid
  wait $pid
  check "print program $program: SIGTERM status" test "$?" -eq 143
  gone() { for _ in $(seq 100); do pgrep -f "^$program" >/dev/null || return 0; sleep 0.05; done; return 1; }
  check "print program $program: ended" gone
  check "print program $program: no normal end" test ! -e printed
  check "print program $program: logged" grep -q "^Print program |$program ended (SIGTERM): job stopped by SIGTERM" Korvo.log
done

# Two copies jobs in one folder at once: the second waits for the first's
# temporary job file, and each prints its own sheets.
"$MAKE_CHART" WIDE1.TIF 1000 8 >/dev/null
"$MAKE_CHART" WIDE2.TIF 1000 6 >/dev/null
run_korvo one.txt WIDE1.TIF /P2 /R75 /D /Fone.prn
run_korvo two.txt WIDE2.TIF /P2 /R75 /D /Ftwo.prn
printf 'sleep 1\ncat >> "%s/copies1.prn"\n' "$work" >slow.sh
KORVO_LPT1="|sh $work/slow.sh" "$KORVO" WIDE1.TIF /P2 /R75 /C4 </dev/null >copies1.txt 2>&1 &
first=$!
for _ in $(seq 250); do [ -e '~Temp.rle' ] && break; sleep 0.02; done
KORVO_LPT1="$work/copies2.prn" "$KORVO" WIDE2.TIF /P2 /R75 /C4 </dev/null >copies2.txt 2>&1
second=$?
wait $first
check "two copies jobs: the first ends with 0" test "$?" -eq 0
check "two copies jobs: the second ends with 0" test "$second" -eq 0
check "two copies jobs: the second waited" grep -q "^Another copies job is using ~Temp.rle in this folder: waiting" copies2.txt
check "two copies jobs: the first's sheets" cmp -s copies1.prn <(cat ONE.PRN ONE.PRN)
check "two copies jobs: the second's sheets" cmp -s copies2.prn <(cat TWO.PRN TWO.PRN)
check "two copies jobs: nothing left" test ! -e '~Temp.rle'

# Standard input closed and no terminal: the key waits return at once.
timeout 10 "$KORVO" nothing.tif /P1 <&- >closed.txt 2>&1
check "closed input: no hang, status 7" test "$?" -eq 7

finish
