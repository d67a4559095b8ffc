# Golden jobs: small images with the printer files they must give, stored
# in tests/golden, so that the bytes are checked apart from the in-tree model.
source "$(dirname "$0")/lib.sh"
golden=$(cd "$(dirname "$0")/../golden" && pwd)
cp "$golden"/*.TIF "$golden"/*.TBL .
while read -r name args; do
  case "$name" in '' | '#'*) continue ;; esac
  rm -f OUT.PRN
  # shellcheck disable=SC2086 # the switches are words
  run_korvo out.txt $args
  check "$name: status 0" test "$status" -eq 0
  check "$name: the stored printer file" cmp -s OUT.PRN "$golden/$name.PRN"
done <"$golden/jobs.txt"
finish
