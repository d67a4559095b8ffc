# Korvo in a real terminal: the help, the numbered refusals, the status
# screen and Escape, and the terminal given back as it was every time.
source "$(dirname "$0")/lib.sh"
tmux_start
cp "$KORVO" "$work/Korvo"
tmux_type "stty -g > before.txt; clear"

tmux_type "./Korvo /?; echo STATUS=\$?"
check "help shown" tmux_wait " Command line usage : Korvo Filename.tif switches"
check "help from the top" test "$(tmux_row 2)" = " Korvo Ver 1.52"
check "help line 19" test "$(tmux_row 19)" = " /? or /h Display this help screen"
tmux_keys x
check "one key ends the help" tmux_wait "STATUS=0"
tmux_type "clear; stty -g > after.txt; cmp -s before.txt after.txt && echo SAME-TERMINAL"
check "terminal back after help" tmux_wait "SAME-TERMINAL"

tmux_type "clear; ./Korvo nothing.tif /P1; echo STATUS=\$?"
check "code 7 at row 10" tmux_wait "   Errcode 7: File not found"
check "code 7 on row 10" test "$(tmux_row 10)" = "   Errcode 7: File not found"
check "empty row 11" test -z "$(tmux_row 11)"
check "prompt on row 12" test "$(tmux_row 12)" = "   Press any key to Quit - Thank you for using Korvo!"
sleep 0.3
check "it waits for a key" bash -c "! tmux -L $tmux_socket capture-pane -t t -p | grep -q STATUS="
tmux_keys Enter
check "code 7 status" tmux_wait "STATUS=7"

tmux_type "clear; ./Korvo /@MISSING; echo STATUS=\$?"
check "code 12 shown" tmux_wait "   Errcode 12: Parameter file not found"
tmux_keys Escape
check "code 12 status" tmux_wait "STATUS=12"
tmux_type "clear; stty -g > after.txt; cmp -s before.txt after.txt && echo SAME-TERMINAL"
check "terminal back after the refusals" tmux_wait "SAME-TERMINAL"

# A job long enough to watch: its status screen, then Escape.
# A job that runs for a few seconds on one thread, however fast the
# machine, so that keys and signals reach it under way.
"$MAKE_CHART" "$work/CHART.TIF" 1200 3000
printf 'an earlier job' >JOB.PRN
tmux_type "clear; KORVO_THREADS=1 ./Korvo CHART.TIF /P1 /FJOB.PRN /S40x100 /Q1; echo STATUS=\$?"
check "status screen title" tmux_wait "Korvo Ver 1.52"
check "image data" tmux_wait "[PC Tiff Data]"
check "progress" tmux_wait "Scanline Number  :"
check "time remaining" tmux_wait "Time remaining"
tmux_keys Escape
check "Escape stops the job" tmux_wait "STATUS=2" 10
check "abort logged" grep -q "Processing Aborted at" Korvo.log
check "a stopped job leaves the earlier file" test "$(cat JOB.PRN)" = "an earlier job"
tmux_type "clear; stty -g > after.txt; cmp -s before.txt after.txt && echo SAME-TERMINAL"
check "terminal back after the job" tmux_wait "SAME-TERMINAL"

# Printer ports that take no data: the message band says so while the job
# waits with the keyboard alive, and Escape stops it at once.
mkfifo stuck.fifo
for port in "$work/stuck.fifo" "|sleep 1238"; do
  tmux_type "clear; KORVO_LPT1='$port' ./Korvo CHART.TIF /P2 /S40x50; echo STATUS=\$?"
  check "port $port: said" tmux_wait "LPT1 is not taking data ($port)" 15
  check "port $port: Escape named" tmux_wait "press Escape to stop the job"
  tmux_keys Escape
  check "port $port: Escape stops the job" tmux_wait "STATUS=2" 3
  check "port $port: logged" bash -c "grep -q 'was not taking data: job stopped with Escape' Korvo.log"
  tmux_type "clear; stty -g > after.txt; cmp -s before.txt after.txt && echo SAME-TERMINAL"
  check "terminal back after port $port" tmux_wait "SAME-TERMINAL"
done
check "the print program is ended" bash -c "! pgrep -f '^sleep 1238' >/dev/null"

# A signal while the port waits: the job ends in order, the terminal comes back.
tmux_type "clear; KORVO_LPT1=$work/stuck.fifo ./Korvo CHART.TIF /P2 /Q3; echo STATUS=\$?"
check "waiting before SIGTERM" tmux_wait "LPT1 is not taking data" 15
pkill -TERM -f "Korvo CHART.TIF /P2 /Q3"
check "SIGTERM while waiting: status" tmux_wait "STATUS=143" 3
check "SIGTERM while waiting: logged" bash -c "tail -1 Korvo.log | grep -q '^Processing Stopped by SIGTERM at'"
tmux_type "clear; stty -g > after.txt; cmp -s before.txt after.txt && echo SAME-TERMINAL"
check "terminal back after SIGTERM while waiting" tmux_wait "SAME-TERMINAL"

# A copy that the port takes its time over: the screen shows the copies
# step, not the job's last picture.
printf 'sleep 2\ncat >/dev/null\n' >slow.sh
"$MAKE_CHART" "$work/WIDE.TIF" 1000 8
tmux_type "clear; KORVO_LPT1='|sh $work/slow.sh' ./Korvo WIDE.TIF /P2 /R75 /C2; echo STATUS=\$?"
check "copies screen while a copy goes out" tmux_wait "Now Printing 2 of 2" 5
check "no stale status screen" bash -c "! tmux -L $tmux_socket capture-pane -t t -p | grep -q 'Percent Complete'"
check "copies end" tmux_wait "STATUS=0" 15

# Signals in the middle of a job: the terminal comes back and no printer
# file that looks finished is left behind.
for signal in TERM INT HUP QUIT PIPE USR1; do
  rm -f CUT.PRN
  tmux_type "clear; KORVO_THREADS=1 ./Korvo CHART.TIF /P1 /FCUT.PRN /S40x100; echo STATUS=\$?"
  check "job under way before SIG$signal" tmux_wait "Scanline Number  :"
  if [ "$signal" = INT ]; then tmux_keys C-c; else pkill "-$signal" -f "Korvo CHART.TIF /P1 /FCUT.PRN"; fi
  # (after Ctrl+C the shell drops the rest of the command line, so the
  # job's end is seen by the process going away)
  gone() { for _ in $(seq 200); do pgrep -f "Korvo CHART.TIF /P1 /FCUT.PRN" >/dev/null || return 0; sleep 0.05; done; return 1; }
  check "SIG$signal ends the job" gone
  check "no cut-off printer file after SIG$signal" test ! -e CUT.PRN
  check "no half file after SIG$signal" test -z "$(ls -A | grep korvo-)"
  check "SIG$signal logged" bash -c "tail -1 Korvo.log | grep -q '^Processing Stopped by SIG$signal at'"
  if [ "$signal" != HUP ]; then
    tmux_type "clear; stty -g > after.txt; cmp -s before.txt after.txt && echo SAME-TERMINAL"
    check "terminal back after SIG$signal" tmux_wait "SAME-TERMINAL"
  fi
done

finish
