# The manual pages korvo(1) and kgui(1): they render without a warning and
# keep up with the programs (every switch of the help, every variable of the
# README's environment table, every exit status).
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)
command -v groff >/dev/null || { echo "groff missing: skipped"; exit 77; }

for page in korvo kgui; do
  file=$root/doc/$page.1
  check "$page.1: groff gives no warning" test -z "$(groff -man -ww -z "$file" 2>&1)"
  if command -v man >/dev/null; then
    check "$page.1: man gives no warning" test -z "$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)"
  fi
  MANWIDTH=80 man -l "$file" 2>/dev/null | col -b >"$page.txt"
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
    check "$page.1: section $section" grep -qx "$section" "$page.txt"
  done
done

"$KORVO" --help </dev/null >help.txt
for switch in $(grep -o '^ /[A-Z@?]' help.txt | tr -d ' '); do
  check "korvo.1 explains $switch" grep -qE "^ +\\$switch" korvo.txt
done
for variable in $(sed -n '/^## Environment/,/^## /p' "$root/README.md" | grep -o '^| `[A-Z_0-9]*`' | tr -d '|` '); do
  check "a manual page names $variable" grep -q "$variable" korvo.txt kgui.txt
done
for status in $(sed -n '/^## Exit statuses/,/^## /p' "$root/README.md" | grep -o '^| [0-9+n]* |' | tr -d '| '); do
  check "korvo.1 gives exit status $status" awk -v s="$status" '$1 == s { found = 1 } END { exit !found }' korvo.txt
done
check "kgui.1 gives the main screen's keys" grep -q "Alt+Q" kgui.txt

# The printer application's page, where it is built: its sub-commands,
# its drivers and its own attributes.
if [ -x "$(dirname "$KORVO")/korvo-printer" ]; then
  file=$root/doc/korvo-printer.1
  check "korvo-printer.1: groff gives no warning" test -z "$(groff -man -ww -z "$file" 2>&1)"
  if command -v man >/dev/null; then
    check "korvo-printer.1: man gives no warning" test -z "$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)"
  fi
  MANWIDTH=80 man -l "$file" 2>/dev/null | col -b >printer.txt
  for section in NAME SYNOPSIS DESCRIPTION SUB-COMMANDS OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
    check "korvo-printer.1: section $section" grep -qx "$section" printer.txt
  done
  for word in server add submit shutdown hp_designjet_650c encad_novajet korvo-gamma korvo-brightness \
              korvo-color-table stall-time job-folders korvo-printer.service; do
    check "korvo-printer.1 names $word" grep -q -- "$word" printer.txt
  done
fi

finish
