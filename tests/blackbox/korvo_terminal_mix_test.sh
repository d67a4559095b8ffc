# Keys come only from a terminal, messages never vanish, and no key is
# waited for where nobody sees the question: each mix of terminal and
# redirection.
source "$(dirname "$0")/lib.sh"
"$MAKE_CHART" A.TIF 40 30
"$MAKE_CHART" B.TIF 30 40
"$MAKE_CHART" C.TIF 20 20
"$MAKE_CHART" D.TIF 24 16

# A shell loop over a list: every job runs, none eats the rest of the list.
ls *.TIF | while read -r f; do "$KORVO" "$f" /P1 "/F${f%.TIF}.PRN" >/dev/null 2>&1; done
for f in A B C D; do check "the loop printed $f" test -s "$f.PRN"; done

# An Escape byte on a standard input that is not a terminal stops nothing.
"$MAKE_CHART" BIG.TIF 600 800
printf '\e\e\e\e\e\e\e\e' | "$KORVO" BIG.TIF /P1 /FESC.PRN /S4x6 >esc.txt 2>&1
check "Escape bytes in a pipe: the job ends well" test "${PIPESTATUS[1]}" -eq 0
check "Escape bytes in a pipe: not logged as stopped" bash -c "! grep -q 'Processing Aborted' Korvo.log"
check "Escape bytes in a pipe: the whole job" bash -c "tail -c 9 ESC.PRN | grep -q 'PG;'"

tmux_start
cp "$KORVO" "$work/Korvo"
"$MAKE_CHART" "$work/CHART.TIF" 1200 1500

# Input from a pipe, output on the terminal: no key can hold the message on
# the screen, so it stays on the normal screen.
tmux_type "clear; true | ./Korvo nothing.tif /P1; echo STATUS=\$?"
check "input redirected: no hang, status 7" tmux_wait "STATUS=7"
check "input redirected: the message stays" tmux_wait "   Errcode 7: File not found"
tmux_type "clear; true | ./Korvo /?; echo STATUS=\$?"
check "input redirected: the help stays" tmux_wait " /? or /h Display this help screen"
check "input redirected: help status 0" tmux_wait "STATUS=0"
tmux_type "clear; true | ./Korvo A.TIF; echo STATUS=\$?"
check "input redirected: a refusal said once" tmux_wait "STATUS=4"
check "input redirected: the refusal's line, once" \
  test "$(tmux_screen | grep -c 'No Printer Specified   /P option')" -eq 1

# Output to a file, input from the terminal: the prompt went into the file,
# so nothing waits for its key; Escape still stops a job.
tmux_type "clear; ./Korvo nothing.tif /P1 >e7.txt; echo STATUS=\$?"
check "output redirected: no key waited for" tmux_wait "STATUS=7" 3
check "output redirected: the message in the file" grep -qx "   Errcode 7: File not found" e7.txt
check "output redirected: no escape sequence in the file" has_no_escapes e7.txt
# The job's output is a named pipe that nobody reads, so the job waits for
# it however fast the machine is; the key stops it.
mkfifo "$work/STALL"
tmux_type "clear; ./Korvo CHART.TIF /P1 /FSTALL >job.txt; echo STATUS=\$?"
sleep 0.5
tmux_keys Escape
check "output redirected: Escape from the terminal stops the job" tmux_wait "STATUS=2" 10

finish
