# tmux helpers of the Kgui tests, sourced after lib.sh: one private tmux
# server per test with one 80 x 25 pane, keys and SGR mouse reports sent
# into it, and waits that poll the pane for what it should show.
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed"
  exit 77
fi
unset TMUX KORVO_MOUSE KORVO_VIDEO
# Each pane gets a server of its own: a server being killed may still
# answer for a moment, and a new session must not land in it.
panes=0
socket="korvo-blackbox-$$-0"
stop_servers() {
  local i
  for ((i = 1; i <= panes; i++)); do tmux -L "korvo-blackbox-$$-$i" kill-server >/dev/null 2>&1; done
  # a killed server may leave its socket file behind
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/korvo-blackbox-$$-"*
}
trap 'stop_servers; rm -rf "$work"' EXIT

T() { tmux -L "$socket" "$@"; }

# start_pane COMMAND: runs the shell command in the test folder; when it
# ends, the pane shows "EXIT=" and its status.
start_pane() {
  T kill-server >/dev/null 2>&1
  panes=$((panes + 1))
  socket="korvo-blackbox-$$-$panes"
  T -f /dev/null new-session -d -x 80 -y 25 -s t -c "$work" "$1; echo EXIT=\$?; sleep 600" \; \
    set-option -g status off
}

screen() { T capture-pane -p -t t 2>/dev/null; }
# row N of the pane (1-based)
row() { screen | sed -n "${1}p"; }

# wait_for TEXT [SECONDS]: polls until the pane shows TEXT; prints the pane
# and fails when it does not come.
wait_for() {
  local text=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 50; i++)); do
    if screen | grep -qF -- "$text"; then return 0; fi
    sleep 0.02
  done
  echo "timed out waiting for: $text"
  screen
  return 1
}
# wait_row N TEXT: until row N holds TEXT.
wait_row() {
  local n=$1 text=$2 i
  for ((i = 0; i < 250; i++)); do
    if row "$n" | grep -qF -- "$text"; then return 0; fi
    sleep 0.02
  done
  echo "timed out waiting for row $n to show: $text"
  screen
  return 1
}

# the status the pane's command ended with, once it has ended
exit_status() {
  wait_for "EXIT=" 10 >/dev/null || return 1
  screen | sed -n 's/^EXIT=\([0-9]*\).*/\1/p' | head -n 1
}

keys() { T send-keys -t t "$@"; }
type_text() { T send-keys -t t -l "$1"; }
# click ROW COLUMN [BUTTON]: a press and a release of the left (0), middle (1)
# or right (2) button at a cell, as the terminal reports them in SGR mode.
click() {
  local b=${3:-0}
  T send-keys -t t -l $'\e'"[<$b;$2;$1M"$'\e'"[<$b;$2;$1m"
}
