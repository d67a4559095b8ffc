# Shared helpers of the black-box tests. Each test script sources this file,
# defines checks with `check NAME COMMAND...` and ends with `finish`.
set -u
KORVO=$1
KGUI=$2
MAKE_CHART=$3
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The programs see the test folder as drive C:.
export KORVO_DRIVES="C=$work"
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
