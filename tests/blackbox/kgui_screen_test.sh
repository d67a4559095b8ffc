# Kgui in a real terminal, by keys: the dialog, the focus, field edits and
# lists, quitting without saving; settings read back; other video adapters.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kgui_lib.sh"

start_pane "$KGUI"
check "dialog shown" wait_for "[Current Selections]"
check "title line" test "$(row 2)" = "          Korvo V1.5"
check "first field framed double" wait_row 5 "║              ╔═════"
check "footer" wait_row 23 "<Quit> Alt-Q═══════════════════════════════Press Escape to <Print>"
check "defaults shown" wait_row 18 "Printer     │ HP 650C      │"

keys Tab
check "Tab moves the focus" wait_row 8 "║              ╔══════════════╗"
keys Enter
type_text "20x30"
keys Enter
check "size edited" wait_row 9 "║ 20x30        ║"
keys Tab Tab Enter
type_text "2"
keys Enter
check "copies edited" wait_row 12 "Copies      ║ 2            ║"
keys BTab BTab BTab Enter
check "Shift+Tab back to the TIFF: the picker" wait_for "[Select Tif File]"
keys Escape
check "cancel: the main screen again" wait_for "[Current Selections]"
keys Up Enter
check "Up wraps to Resolution: its list" wait_row 22 "│ 75 "
keys Down Enter
check "150 dots per inch" wait_row 21 "Resolution  ║ 150          ║"
check "footer whole after the list" wait_row 23 "Press Escape to <Print>════╝"
check "title whole after the list" wait_row 4 "[Current Selections]"
keys Up Enter
check "Quality list opens" wait_row 17 "╔═══╗"
keys Up Enter
check "quality 2" wait_row 21 "║ 2 ║   Resolution"
keys Escape
check "no TIFF: the message" wait_for "No Tif File Selected"
check "message box text" wait_for "Press any key to Continue..."
keys x
check "message gone" wait_row 12 "Copies      │ 2            │            Gamma       │ 1            │"
keys M-q
check "Alt+Q ends with status 0" test "$(exit_status)" = 0
check "quit saves nothing" test ! -e Kgui.dat
check "no batch left" test ! -e do_kor.bat
check "terminal back: the shell line" wait_for "EXIT=0"

# Settings read back: a short file and values outside their lists.
printf 'C:\\ART\\IMG.TIF\r\n  6x4x9\r\nNone\r\n\r\n 9\r\n 7\r\n' >Kgui.dat
start_pane "$KGUI"
check "settings shown" wait_row 6 "│ C:\\ART\\IMG.TIF"
check "size as stored" wait_row 9 "│   6x4x9      │"
check "focus from the file" wait_row 17 "╔══════════════╗"
check "printer outside its list shows the first" wait_row 18 "│ HP 650C      │"
keys M-q
check "quit again" test "$(exit_status)" = 0

# The monochrome adapter and no mouse: the same dialog.
start_pane "KORVO_VIDEO=mono KORVO_MOUSE=off $KGUI"
check "mono: dialog shown" wait_for "[Current Selections]"
keys M-q
check "mono: quit" test "$(exit_status)" = 0

# The file picker in a folder of 70 files: End, Home, type-ahead and the
# wheel move far at once; the message band shows the highlighted file's host
# name (UTF-8 as the folder has it).
mkdir many
for i in $(seq -w 1 70); do : >"many/F$i.TIF"; done
: >"many/café.tif"
start_pane "cd many && KORVO_DRIVES=C=$work/many KORVO_HOME=$work/many $KGUI"
check "picker: dialog" wait_for "[Current Selections]"
keys Enter
check "picker: open" wait_for "[Select Tif File]"
check "picker: the first file's host name in the band" wait_row 1 " café.tif"
keys End
check "picker: End shows the last page" wait_row 20 "F46.TIF          F58.TIF          F70.TIF"
check "picker: End's file in the band" wait_row 1 " F70.TIF"
keys Home
check "picker: Home the first page" wait_row 10 "CAF~"
keys F 5
check "picker: type-ahead" wait_row 1 " F50.TIF"
T send-keys -t t -l $'\e[<65;30;15M'
check "picker: a notch of the wheel, a column on" wait_row 1 " F62.TIF"
keys Escape
check "picker: cancelled" wait_for "[Current Selections]"
check "picker: the band cleared" test -z "$(row 1 | tr -d ' ')"
keys M-q
check "picker: quit" test "$(exit_status)" = 0
rm -rf many

# Kgui.dat that the disk fails to read (a library makes its reads fail):
# the message band says so, the defaults are shown, a quit ends with status
# 1 and the file is not written over, not even by a print.
if [ -n "$FAIL_READS" ] && [ -e "$FAIL_READS" ]; then
  mkdir unread
  printf 'C:\\X.TIF\r\n' >unread/Kgui.dat
  unread="cd unread && ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=$FAIL_READS KORVO_FAIL_READS=Kgui.dat"
  start_pane "$unread KORVO_DRIVES=C=$work/unread KORVO_HOME=$work/unread $KGUI 2>../unread.err"
  check "unreadable settings: said in the band" wait_row 1 "Kgui.dat could not be read (Input/output error): the defaults are shown"
  check "unreadable settings: the defaults" test -z "$(row 6 | grep X.TIF)"
  keys M-q
  check "unreadable settings: status 1" test "$(exit_status)" = 1
  check "unreadable settings: said on standard error" grep -q "Kgui.dat could not be read (Input/output error)" unread.err
  check "unreadable settings: the file as it was" test "$(cat unread/Kgui.dat)" = "$(printf 'C:\\X.TIF\r\n')"
  rm -rf unread unread.err
fi

# Without a terminal on both sides: one line on standard error, status 1,
# nothing else written, no settings or batch touched.
"$KGUI" </dev/null >kgui.out 2>kgui.err
check "no terminal: status 1" test $? -eq 1
check "no terminal: nothing on standard output" test ! -s kgui.out
check "no terminal: one line on standard error" test "$(wc -l <kgui.err)" -eq 1
check "no terminal: says so" grep -q "Kgui: needs a terminal" kgui.err
start_pane "$KGUI >kgui.out"
check "output redirected: said on the terminal" wait_for "Kgui: needs a terminal"
check "output redirected: status 1" test "$(exit_status)" = 1
check "output redirected: no escape sequence in the file" test ! -s kgui.out
start_pane "$KGUI </dev/null"
check "input redirected: said on the terminal" wait_for "Kgui: needs a terminal"
check "input redirected: status 1" test "$(exit_status)" = 1
check "input redirected: the line stays at the top of the pane" wait_row 1 "Kgui: needs a terminal"
# A terminal that takes no sequences (TERM=dumb) is no terminal for the
# dialog: one line, status 1, nothing else sent to it.
start_pane "TERM=dumb $KGUI"
check "TERM=dumb: said on the terminal" wait_row 1 "Kgui: needs a terminal that takes cursor and colour sequences"
check "TERM=dumb: status 1" test "$(exit_status)" = 1
check "TERM=dumb: no dialog drawn" test -z "$(screen | grep 'Current Selections')"

finish
