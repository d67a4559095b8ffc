# Korvo in scripts: plain lines, no escape sequences, no hang, exit statuses.
source "$(dirname "$0")/lib.sh"

run_korvo help.txt /?
check "help exits 0" test "$status" -eq 0
check "help has no escapes" has_no_escapes help.txt
check "help has its 19 lines and the 2 of /T and /I" test "$(wc -l <help.txt)" -eq 21
check "help names /T" grep -q "^ /T Colour table file" help.txt
check "help names /I" grep -q "^ /I List the TIFF directory" help.txt
check "help line 2" test "$(sed -n 2p help.txt)" = " Korvo Ver 1.52"
check "help line 18" test "$(sed -n 18p help.txt)" = '    36" x 48"output. (Preserves aspect ratio - default is image size)'
check "help line 13 trailing blank" test "$(sed -n 13p help.txt)" = " /B Brightness controls image density and ink flow { /B1 } "

# The usual Linux options, for both programs, answered before anything else.
for option in --help -h "image.tif -h /P1" "--version --help"; do
  run_korvo linux-help.txt $option
  check "Korvo $option: status 0" test "$status" -eq 0
  check "Korvo $option: the help screen's lines first" cmp -s <(head -n 21 linux-help.txt) help.txt
  check "Korvo $option: the options named" grep -q -- "--version the version" linux-help.txt
done
run_korvo version.txt --version
check "Korvo --version" test "$status" -eq 0 -a "$(cat version.txt)" = "Korvo 1.52"
"$KGUI" --help </dev/null >kgui-help.txt 2>&1
check "Kgui --help without a terminal: status 0" test "$?" -eq 0
check "Kgui --help: usage" test "$(head -n 1 kgui-help.txt)" = "Usage: Kgui"
check "Kgui --help: the keys" grep -q "Alt+Q            quit without saving the selections" kgui-help.txt
check "Kgui --help: plain lines" has_no_escapes kgui-help.txt
check "Kgui --version" test "$("$KGUI" --version </dev/null)" = "Kgui 1.52"
check "the options write no log" test ! -e Korvo.log

run_korvo e7.txt nothing.tif /P1
check "code 7 status" test "$status" -eq 7
check "code 7 message" test "$(sed -n 1p e7.txt)" = "   Errcode 7: File not found"
check "code 7: no prompt in the file, no key waited for" test "$(wc -l <e7.txt)" -eq 1
check "code 7 no escapes" has_no_escapes e7.txt

# Paths as the shell writes them: the file they name, or a refusal that
# says why; never another file that one of their pieces names.
mkdir -p sub/deeper
"$MAKE_CHART" logo.tif 64 48 >/dev/null
"$MAKE_CHART" sub/logo.tif 32 24 >/dev/null
run_korvo path.txt logo.tif /P1 /Froot.prn
run_korvo path.txt sub/logo.tif /P1 /Fsub.prn
check "sub/logo.tif: status 0" test "$status" -eq 0
run_korvo path.txt 'SUB\LOGO.TIF' /P1 /Fdos.prn
check "sub/logo.tif: the file it names" cmp -s SUB.PRN DOS.PRN
check "sub/logo.tif: not the one beside it" bash -c "! cmp -s SUB.PRN ROOT.PRN"
run_korvo path.txt "$work/sub/logo.tif" /P1 /Fabs.prn
check "an absolute path: the file it names" cmp -s ABS.PRN DOS.PRN
home=$HOME
HOME=$work
for path in /zzz/yyy/logo.tif sub/deeper/logo.tif ~/scans/plasma.tif; do
  rm -f NONE.PRN
  run_korvo path.txt "$path" /P1 /Fnone.prn
  check "$path: status 7" test "$status" -eq 7
  check "$path: says why" grep -q "^Korvo: $path: no such" path.txt.err
  check "$path: nothing printed" test ! -e NONE.PRN
done
HOME=$home
rm -rf sub logo.tif ./*.PRN

# An output name that is no DOS name is refused with the reason, and a name
# typed in UTF-8 shows as it was typed.
"$MAKE_CHART" IMG.TIF 32 24 >/dev/null
run_korvo out.txt IMG.TIF /P1 /Fcafé.prn
check "a name with é: status 3" test "$status" -eq 3
check "a name with é: shown right, with the reason" grep -q "^Cannot write the output file CAFé.PRN: it is no DOS name" out.txt
run_korvo out.txt IMG.TIF /P1 /Flogo_hp_24x18_300.prn
check "a long name: the reason" grep -q "^Cannot write the output file LOGO_HP_24X18_300.PRN: it is no DOS name: at most 8" out.txt
rm -f IMG.TIF

# The README's parameter-file example, as it is written there.
mkdir jobs
printf '/P1 /R300\r\n' >jobs/big
"$MAKE_CHART" IMG.TIF 32 24 >/dev/null
run_korvo par.txt IMG.TIF '/@jobs\big' /Fimg.prn
check "the parameter file's example: status 0" test "$status" -eq 0
check "the parameter file's example: the switch after it kept" test -s IMG.PRN
printf '/R300 /Fimg.prn\r\n' >jobs/big
run_korvo par.txt IMG.TIF /P1 '/@jobs\big'
check "a switch before the parameter file is lost" test "$status" -eq 4
rm -rf jobs IMG.TIF IMG.PRN

run_korvo e12.txt /@MISSING
check "code 12 status" test "$status" -eq 12
check "code 12 message" grep -qx "   Errcode 12: Parameter file not found" e12.txt

"$MAKE_CHART" Image.Tif 64 48
run_korvo job.txt image /P1 /Fout.prn
check "job by short name" test "$status" -eq 0
check "printer file written" test -s OUT.PRN
check "job prints no read-outs" test ! -s job.txt
check "log in the current folder (the program lies outside the drives)" grep -q "Total Processing Time" Korvo.log

"$MAKE_CHART" "poster print.tif" 16 16
run_korvo alias.txt POS~W77M.TIF /P2 /Falias.prn
check "long name found as its alias" test "$status" -eq 0
run_korvo long.txt "poster print.tif" /P2 /Flong.prn
check "long name not found as itself" test "$status" -eq 7
# An alias is made from its own name: another long name beside it changes
# nothing (the old numbered aliases moved to the new file).
"$MAKE_CHART" "poster print b.tif" 20 16
run_korvo b1.txt 'C:\POS~2P40.TIF' /P2 /Fb1.prn
"$MAKE_CHART" "poster print a.tif" 24 24
run_korvo b2.txt 'C:\POS~2P40.TIF' /P2 /Fb2.prn
check "an alias keeps its file when another long name appears" cmp -s B1.PRN B2.PRN
run_korvo a.txt 'C:\POS~PPT1.TIF' /P2 /Fa.prn
check "the new file has an alias of its own" test "$(cmp -s A.PRN B1.PRN; echo $?)" = 1

run_korvo noprinter.txt image.tif
check "no printer status" test "$status" -eq 4
check "no printer message" grep -qx "No Printer Specified   /P option" noprinter.txt

for printer in /P3 /P-1 /P32767; do
  run_korvo noprinter.txt image.tif $printer /Fother.prn
  check "printer $printer: no printer status" test "$status" -eq 4
  check "printer $printer: no printer message" grep -qx "No Printer Specified   /P option" noprinter.txt
  check "printer $printer: nothing made" test ! -e OTHER.PRN -a ! -e other.prn
done

cp Image.Tif image.keep
run_korvo self.txt image /P1 /Fimage.tif
check "output is the image: status 3" test "$status" -eq 3
check "output is the image: message" grep -qx "Cannot write the output file IMAGE.TIF: it is the job's image" self.txt
check "output is the image: image intact" cmp -s Image.Tif image.keep

printf 'XX not a tiff' >bad.tif
run_korvo bad.txt bad.tif /P1
check "not a TIFF status" test "$status" -eq 6
check "not a TIFF message" grep -qx "     File BAD.TIF Is not a TIFF" bad.txt

# No arguments: Kgui, which without a terminal says so and fails.
run_korvo none.txt
check "no arguments without a terminal: status 1" test "$status" -eq 1
check "no arguments without a terminal: Kgui says why" grep -qx "Kgui: needs a terminal.*" none.txt.err
check "no arguments without a terminal: nothing else" test ! -s none.txt

"$KORVO" /? | cat >piped.txt
check "help through a pipe" test "$(wc -l <piped.txt)" -eq 21

# A job stopped by a signal in a script: it ends by that signal (128 + n),
# leaves no half file and the earlier printer file as it was, and the log
# says what stopped it. (INT and QUIT are ignored by a script's background
# jobs; the terminal test sends them.)
# Jobs that run for a few seconds on one thread, however fast the machine.
"$MAKE_CHART" BIG.TIF 2000 6000
export KORVO_THREADS=1
# started: waits until the job writes its hidden temporary file.
started() {
  for _ in $(seq 250); do ls -A | grep -q '^\.KILLED\.PRN\.korvo-' && return 0; sleep 0.02; done
  return 1
}
for signal in TERM HUP PIPE ALRM USR1 USR2 XFSZ; do
  printf 'an earlier job' >KILLED.PRN
  : >Korvo.log
  "$KORVO" BIG.TIF /P1 /FKILLED.PRN /S40x120 </dev/null >/dev/null 2>killed.err &
  pid=$!
  check "job under way before SIG$signal" started
  kill -$signal $pid
  wait $pid
  status=$?
  check "SIG$signal status" test "$status" -eq $((128 + $(kill -l $signal)))
  check "SIG$signal keeps the earlier file" test "$(cat KILLED.PRN)" = "an earlier job"
  check "SIG$signal leaves no half file" test -z "$(ls -A | grep korvo-)"
  check "SIG$signal logged" grep -q "^Processing Stopped by SIG$signal at [ 0-9]*%" Korvo.log
  check "SIG$signal said" grep -q "^Korvo: job stopped by SIG$signal at" killed.err
done

# A device as the output file (a null device of our own, where this user may
# make one) is written as it is and never removed.
if mkdir dev && mknod dev/null c 1 3 2>/dev/null; then
  chmod 666 dev/null
  : >Korvo.log
  "$KORVO" BIG.TIF /P1 '/FC:\DEV\NULL' /S40x120 </dev/null >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 250); do grep -q "^Color Table" Korvo.log 2>/dev/null && break; sleep 0.02; done
  sleep 0.2
  kill -TERM $pid
  wait $pid
  check "device output: SIGTERM status" test "$?" -eq 143
  check "device output: still the device" test -c dev/null
fi

# A named pipe as the output file is written as it is and never removed.
mkfifo PIPE.PRN
cat PIPE.PRN >pipe.out &
reader=$!
"$KORVO" BIG.TIF /P1 /FPIPE.PRN /S40x120 </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq 250); do [ -s pipe.out ] && break; sleep 0.02; done
kill -TERM $pid
wait $pid
check "pipe output: SIGTERM status" test "$?" -eq 143
wait $reader
check "pipe output: still a named pipe" test -p PIPE.PRN
check "pipe output: data went through it" test -s pipe.out

finish
