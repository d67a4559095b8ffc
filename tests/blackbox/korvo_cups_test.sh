# Korvo printing through a real print queue: a CUPS scheduler of its own
# (cups_lib.sh), a raw queue whose device writes the job to a file,
# KORVO_LPT1 set to "|lp -d QUEUE -o raw". The bytes that reach the queue's
# file must be those of the same job written to a file.
# Skipped (status 77) where CUPS is not installed or cannot run.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/cups_lib.sh"
cups_start
trap 'cups_stop; rm -rf "$work"' EXIT

"$MAKE_CHART" chart.tif 96 32 >/dev/null
pids=()
for p in 1 2; do
  lpadmin -p "KORVO$p" -E -v "tofile:$work/queue$p.prn" -m raw 2>/dev/null
  run_korvo file$p.txt chart.tif /P$p /Ffile$p.prn
  check "P$p to a file" test "$status" -eq 0
  KORVO_LPT1="|lp -d KORVO$p -o raw" "$KORVO" chart.tif /P$p </dev/null >queue$p.txt 2>&1 &
  pids+=($!)
done
for p in 1 2; do
  wait "${pids[$((p - 1))]}"
  check "P$p to the queue ends with 0" test $? -eq 0
  check "P$p queue job done" queue_done "KORVO$p" "$work/queue$p.prn"
  check "P$p queue got the same bytes" cmp -s FILE$p.PRN "queue$p.prn"
done

# A queue that does not exist: lp fails, and so does the job.
KORVO_LPT1="|lp -d NOSUCHQUEUE -o raw" run_korvo noqueue.txt chart.tif /P2
check "missing queue: 14" test "$status" -eq 14
check "missing queue: lp's words" grep -q "exited with status 1: lp:" noqueue.txt.err

finish
