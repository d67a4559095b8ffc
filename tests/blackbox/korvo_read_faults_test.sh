# Reads that the disk fails (a library loaded with LD_PRELOAD makes the reads
# of one file fail with EIO, from its start or after some bytes): each input
# that cannot be read ends the run with its message, the host's reason and a
# failure status, and no printer file is left as if the job had printed.
source "$(dirname "$0")/lib.sh"
[ -n "$FAIL_READS" ] && [ -e "$FAIL_READS" ] || { echo "no read-failing library: skipped"; exit 77; }
# The sanitizers' run-time wants to come first; here it comes second.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
"$MAKE_CHART" IMG.TIF 300 200
head -c 2048 /dev/zero | tr '\0' '\100' >T.TBL

# failing FILE [BYTES] ARGS...: Korvo with the reads of FILE failing (after BYTES).
failing() {
  local file=$1 after=$2
  shift 2
  LD_PRELOAD=$FAIL_READS KORVO_FAIL_READS=$file KORVO_FAIL_READS_AFTER=$after run_korvo out.txt "$@"
}

failing T.TBL 0 IMG.TIF /P1 /TT.TBL /FEIO.PRN
check "colour table: status 13" test "$status" -eq 13
check "colour table: the numbered error" grep -qF "Errcode 13: T.TBL is not a valid ColorTable." out.txt
check "colour table: the reason" grep -qF "Korvo: the colour table T.TBL could not be read: Input/output error" out.txt.err
check "colour table: no printer file" test ! -e EIO.PRN
check "colour table: the log names no table" bash -c "! grep -q 'Color Table : T.TBL' Korvo.log"

failing IMG.TIF 0 IMG.TIF /P1 /FEIO.PRN
check "image header: status 16" test "$status" -eq 16
check "image header: the reason" grep -qF "Cannot read the image file IMG.TIF: Input/output error" out.txt
check "image header: no printer file" test ! -e EIO.PRN

# The rows fail half way through: the job stops, the file it was writing goes.
printf 'an earlier job' >EIO.PRN
for threads in 1 4; do
  KORVO_THREADS=$threads failing IMG.TIF 100000 IMG.TIF /P1 /FEIO.PRN
  check "image rows, $threads threads: status 16" test "$status" -eq 16
  check "image rows, $threads threads: the row and the reason" \
    grep -qE "Cannot read the image file IMG.TIF at row [0-9]+: Input/output error" out.txt
  check "image rows, $threads threads: the earlier file kept" test "$(cat EIO.PRN)" = "an earlier job"
  check "image rows, $threads threads: logged" grep -q "^Processing Stopped: Cannot read the image file" Korvo.log
done

printf '/P2\r\n' >PARAMS
failing PARAMS 0 IMG.TIF /@PARAMS /FEIO.PRN
check "parameter file: status 12" test "$status" -eq 12
check "parameter file: the reason" grep -qF "Korvo: the parameter file PARAMS could not be read: Input/output error" out.txt.err

# The temporary job file of copies cannot be read back: no copy is printed.
KORVO_LPT1=$work/port.prn failing '~Temp.rle' 0 IMG.TIF /P2 /C2
check "copies: a failure status" test "$status" -eq 14
check "copies: said so" grep -q "did not reach the printer port LPT1" out.txt.err
check "copies: nothing printed" test ! -s port.prn

finish
