# The hand-over between the two programs under attack and under signals:
# files planted in the current folder never take the place of the real
# programs or of Kgui's batch; nothing in Kgui.dat or typed into a field
# smuggles a redirection into the batch; a signal to the parent ends the
# child too and the terminal comes back as it was.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kgui_lib.sh"

"$MAKE_CHART" IMG.TIF 40 30 >/dev/null
"$KORVO" IMG.TIF /P2 /FREF.PRN </dev/null >/dev/null 2>&1
rm -f Korvo.log
check "reference job written" test -s REF.PRN

# Kgui.dat LINES...: the settings file with these lines, CR LF after each.
settings() { printf '%s\r\n' "$@" >Kgui.dat; }
ones=(' 1' ' 2' ' 1' ' 1' ' 1' ' 1' ' 1' ' 1' ' 1')  # focus, NovaJet, the rest at their defaults

# Planted in the current folder: batches and programs under the names the
# hand-over uses, each leaving a mark when it runs.
printf '@echo off\r\necho planted>PLANTED.TXT\r\n' >KGUI.BAT
cp KGUI.BAT KORVO.BAT
for name in KORVO.COM korvo DO_KOR.COM KGUI.COM; do
  printf '#!/bin/sh\necho %s >>PLANTED.TXT\n' "$name" >"$name"
  chmod +x "$name"
done
settings 'C:\IMG.TIF' 'Default Size' None OUT.PRN "${ones[@]}"
start_pane "$KORVO"
check "planted: Korvo without arguments opens the real Kgui" wait_for "[Current Selections]"
keys Escape
check "planted: the print ran and ended well" test "$(exit_status)" = 0
check "planted: the real Korvo printed the job" cmp -s OUT.PRN REF.PRN
check "planted: nothing planted ran" test ! -e PLANTED.TXT
check "planted: the batch deleted itself" test ! -e do_kor.bat
rm -f KGUI.BAT KORVO.BAT KORVO.COM korvo DO_KOR.COM KGUI.COM OUT.PRN

# A redirection in Kgui.dat's output name: the name is refused (the port),
# the victim untouched, the job on the port.
printf 'victim' >VICTIM.TIF
settings 'C:\IMG.TIF' 'Default Size' None 'OUT.PRN>C:\VICTIM.TIF' "${ones[@]}"
start_pane "KORVO_LPT1=$work/lpt1.out $KGUI"
check "smuggled in Kgui.dat: the output name is refused" wait_row 18 "Filename    │              │"
keys Escape
check "smuggled in Kgui.dat: the print ended well" test "$(exit_status)" = 0
check "smuggled in Kgui.dat: the victim untouched" test "$(cat VICTIM.TIF)" = victim
check "smuggled in Kgui.dat: the job went to the port" cmp -s lpt1.out REF.PRN
check "smuggled in Kgui.dat: the saved output name is empty" test "$(sed -n 4p Kgui.dat)" = $'\r'

# A redirection typed into Size: refused like any invalid size.
printf 'victim' >V.TIF
rm -f lpt1.out
settings 'C:\IMG.TIF' 'Default Size' None '' "${ones[@]}"
start_pane "KORVO_LPT1=$work/lpt1.out $KGUI"
check "typed: dialog" wait_for "[Current Selections]"
click 9 20
type_text "1x1>V.TIF"
keys Enter
check "typed: the size stays the default" wait_row 9 "│ Default Size │"
keys Escape
check "typed: the print ended well" test "$(exit_status)" = 0
check "typed: the victim untouched" test "$(cat V.TIF)" = victim
check "typed: the job at the image's own size" cmp -s lpt1.out REF.PRN

# SIGTERM to the parent: Korvo running Kgui. The child ends with it and the
# terminal is as it was.
pane_pid() { T display-message -p -t t '#{pane_pid}'; }
child_of() {  # child_of PID NAME: the child process NAME of PID, once it is there
  local i pid
  for ((i = 0; i < 250; i++)); do
    pid=$(pgrep -P "$1" -x "$2" | head -n 1)
    [ -n "$pid" ] && { echo "$pid"; return 0; }
    sleep 0.02
  done
  return 1
}
gone() { local i; for ((i = 0; i < 250; i++)); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.02; done; return 1; }
terminal_kept() { cmp -s before.txt after.txt; }
rm -f before.txt after.txt
start_pane "stty -g >before.txt; $KORVO; s=\$?; stty -g >after.txt; (exit \$s)"
check "SIGTERM to Korvo: Kgui open" wait_for "[Current Selections]"
parent=$(child_of "$(pane_pid)" Korvo)
child=$(child_of "$parent" Kgui)
kill -TERM "$parent"
check "SIGTERM to Korvo: it ends by the signal" test "$(exit_status)" = 143
check "SIGTERM to Korvo: Kgui ends with it" gone "$child"
check "SIGTERM to Korvo: the terminal as it was" terminal_kept

# SIGKILL to the child: Kgui cannot put the terminal back, Korvo does.
rm -f before.txt after.txt
start_pane "stty -g >before.txt; $KORVO; s=\$?; stty -g >after.txt; (exit \$s)"
check "SIGKILL to Kgui: open" wait_for "[Current Selections]"
parent=$(child_of "$(pane_pid)" Korvo)
kill -KILL "$(child_of "$parent" Kgui)"
check "SIGKILL to Kgui: Korvo ends with its status" test "$(exit_status)" = 137
check "SIGKILL to Kgui: the terminal as it was" terminal_kept
check "SIGKILL to Kgui: the normal screen back" bash -c "! tmux -L $socket capture-pane -p -t t | grep -q 'Current Selections'"

# SIGTERM to the parent: Kgui running its batch, Korvo in the middle of a job.
"$MAKE_CHART" BIG.TIF 1200 1500 >/dev/null
settings 'C:\BIG.TIF' '40x50' None CUT.PRN "${ones[@]}"
rm -f before.txt after.txt
start_pane "stty -g >before.txt; $KGUI; s=\$?; stty -g >after.txt; (exit \$s)"
check "SIGTERM to Kgui: dialog" wait_for "[Current Selections]"
keys Escape
check "SIGTERM to Kgui: the job under way" wait_for "Scanline Number" 10
parent=$(child_of "$(pane_pid)" Kgui)
child=$(child_of "$parent" Korvo)
kill -TERM "$parent"
check "SIGTERM to Kgui: it ends by the signal" test "$(exit_status)" = 143
check "SIGTERM to Kgui: Korvo ends with it" gone "$child"
check "SIGTERM to Kgui: no cut-off printer file" test ! -e CUT.PRN
check "SIGTERM to Kgui: no batch left behind" test ! -e do_kor.bat
check "SIGTERM to Kgui: the terminal as it was" terminal_kept

finish
