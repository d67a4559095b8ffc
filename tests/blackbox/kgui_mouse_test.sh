# Kgui in a real terminal, by the mouse: fields, lists, the picker's areas
# and <Cancel>, <Print> without a TIFF, <Quit>.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/kgui_lib.sh"

mkdir ART
"$MAKE_CHART" ART/PHOTO.TIF 8 8 >/dev/null

start_pane "$KGUI"
check "dialog shown" wait_for "[Current Selections]"

click 18 20
check "printer list opens" wait_row 19 "│NovaJet III   │"
sleep 0.5  # past the time in which a first click counts as a double click
click 19 22
click 3 40  # outside the list: it ends with the item highlighted
check "printer chosen by clicks" wait_row 18 "│ NovaJet III  │"

click 9 25
type_text "24x36"
keys Enter
check "size by a click" wait_row 9 "│ 24x36        │"
check "a click does not move the focus" wait_row 5 "╔═════"

click 23 60
check "<Print> without a TIFF" wait_for "No Tif File Selected"
keys Space
check "message gone" wait_row 13 "└──────────────┘                        └──────────────┘"

click 6 40
check "picker by a click" wait_for "[Select Tif File]"
click 6 20
check "fileSpec field by a click" wait_row 5 "╔══════════════╗"
click 15 20
check "file list by a click" wait_row 9 "╔═════"
click 15 65  # on an item of the folders: it is chosen there, the list active
check "folder list by a click" wait_row 9 "┌─────"
sleep 0.5
click 11 65  # ART
keys Enter
check "into ART" wait_for "C:\\ART\\*.*"
check "its file listed" wait_row 10 "PHOTO.TIF"
# A double click on a folder (here "..", the list reached by its first
# click): the new listing in the file list, the second press, held a moment,
# not taken for a click there.
slow_click() {
  T send-keys -t t -l $'\e'"[<0;$2;$1M"
  sleep 0.05
  T send-keys -t t -l $'\e'"[<0;$2;$1m"
}
sleep 0.5
slow_click 10 65
sleep 0.05
slow_click 10 65
check "double click: back in the root" wait_for "C:\\*.*  "
sleep 0.3
check "double click: the file list active" test "$(row 9 | grep -c '║  ╔═════')" = 1
keys Tab Down Enter  # ART again, by keys
check "into ART again" wait_for "C:\\ART\\*.*"
click 23 40
check "<Cancel>: the main screen" wait_for "[Current Selections]"
check "the TIFF is still none" wait_row 6 "Tif File    ║                 "

click 23 8
check "<Quit> ends with status 0" test "$(exit_status)" = 0
check "quit saves nothing" test ! -e Kgui.dat

finish
