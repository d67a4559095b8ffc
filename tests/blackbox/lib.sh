# Shared helpers of the black-box tests. Each test script sources this file,
# defines checks with `check NAME COMMAND...` and ends with `finish`.
set -u
KORVO=$1
KGUI=$2
MAKE_CHART=$3
# A library for LD_PRELOAD that makes the reads of one file fail (fail_reads.cpp).
FAIL_READS=${4:-}
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs see the test folder as drive C:.
export KORVO_DRIVES="C=$work"
# The built programs lie outside that drive, as installed ones do: their own
# files (log, settings) go to the test folder, never to the user's home.
export KORVO_HOME=$work
unset KORVO_SCREENSHOT KORVO_LPT1 KORVO_LPT2 KORVO_LPT3 KORVO_LPT4 COMSPEC
cd "$work"

check() {
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name"
  fi
}

# run_korvo OUT ARGS...: runs Korvo with no input, output to OUT; sets $status.
run_korvo() {
  local out=$1
  shift
  "$KORVO" "$@" </dev/null >"$out" 2>"$out.err"
  status=$?
}

has_no_escapes() { ! grep -q $'\x1b' "$1"; }

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# tmux helpers: a private server per test script, 80 x 25.
tmux_socket="korvo-test-$$"
tmux_start() {
  command -v tmux >/dev/null || { echo "tmux missing: skipped"; exit 77; }
  tmux -L "$tmux_socket" new-session -d -x 80 -y 25 -s t "env -i PATH=$PATH HOME=$work HISTFILE= TERM=xterm-256color KORVO_DRIVES=C=$work bash --norc --noprofile"
  tmux -L "$tmux_socket" set-option -t t status off >/dev/null
  trap 'tmux -L "$tmux_socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT
  tmux_type "cd $work; PS1='$ '; clear"
}
tmux_type() { tmux -L "$tmux_socket" send-keys -t t "$1" Enter; }
tmux_keys() { tmux -L "$tmux_socket" send-keys -t t "$@"; }
tmux_screen() { tmux -L "$tmux_socket" capture-pane -t t -p; }
# tmux_wait TEXT [SECONDS]: waits until the screen shows TEXT.
tmux_wait() {
  local deadline=$((SECONDS + ${2:-5}))
  while [ $SECONDS -lt $deadline ]; do
    tmux_screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "--- screen while waiting for: $1"
  tmux_screen
  return 1
}
# The text of screen row N (1-based).
tmux_row() { tmux_screen | sed -n "${1}p"; }
