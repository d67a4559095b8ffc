# Where the programs keep their own files on the host: beside a program in
# a drive folder the user can write (as on DOS), in the XDG base folders for
# any other (an installed one), in KORVO_HOME when it is set.
source "$(dirname "$0")/lib.sh"
unset KORVO_HOME XDG_STATE_HOME XDG_CONFIG_HOME
export HOME=$work/home
"$MAKE_CHART" IMG.TIF 40 30

# The build's program lies outside drive C:, as an installed one does.
run_korvo xdg.txt IMG.TIF /P1 /FOUT.PRN
check "installed: job done" test "$status" -eq 0
check "installed: no warning" test ! -s xdg.txt.err
check "installed: log in ~/.local/state/korvo" grep -q "^Command line: IMG.TIF /P1 /FOUT.PRN" home/.local/state/korvo/Korvo.log
check "installed: no log in the current folder" test ! -e Korvo.log
check "installed: the folders are the user's alone" test "$(stat -c %a home/.local/state/korvo)" = 700

head -c 2048 /dev/zero >tbl
mkdir -p home/.config/korvo && cp tbl home/.config/korvo/Korvo.Tbl
run_korvo table.txt IMG.TIF /P1 /FOUT.PRN
check "installed: default colour table from ~/.config/korvo" \
  grep -qF "Color Table : $work/home/.config/korvo/Korvo.Tbl" home/.local/state/korvo/Korvo.log

XDG_STATE_HOME=$work/state run_korvo state.txt IMG.TIF /P1 /FOUT.PRN
check "XDG_STATE_HOME: log there" test -s state/korvo/Korvo.log

KORVO_HOME=$work/one run_korvo one.txt IMG.TIF /P1 /FOUT.PRN
check "KORVO_HOME: log there" test -s one/Korvo.log
check "KORVO_HOME: no colour table from ~/.config" grep -q "^Color Table : OFF" one/Korvo.log

# A copy of the program in the drive: its files beside it.
mkdir TOOLS
cp "$KORVO" TOOLS/Korvo
"$work/TOOLS/Korvo" IMG.TIF /P1 /FOUT.PRN </dev/null >portable.txt 2>&1
check "portable: job done" test "$?" -eq 0
check "portable: log beside the program" test -s TOOLS/Korvo.log
check "portable: no colour table from ~/.config" grep -q "^Color Table : OFF" TOOLS/Korvo.log

finish
