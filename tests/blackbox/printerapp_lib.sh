# Helpers of the printer application's black-box tests, sourced after
# lib.sh: a korvo-printer server of the test's own on a loopback port, its
# state, spool, log and socket in the test folder, and IPP requests made
# with ipptool. Skips (status 77) where the program or ipptool is missing.
bin=$(cd "$(dirname "$KORVO")" && pwd)
PRINTER_APP=$bin/korvo-printer
MAKE_PWG=$bin/make_pwg
PCL_SUMMARY=$bin/pcl_summary
if ! [ -x "$PRINTER_APP" ]; then
  echo "skipped: korvo-printer was not built (PAPPL missing)"
  exit 77
fi
if ! command -v ipptool >/dev/null 2>&1; then
  echo "skipped: ipptool is not installed (Debian's cups-ipp-utils)"
  exit 77
fi

# The program under a name of this test's own: PAPPL names the server's
# socket after the program (in TMPDIR, or in /run for root), so no other
# server is ever reached or disturbed.
app_name=korvo-printer-test$$
app=$work/bin/$app_name
mkdir -p "$work/bin" "$work/state" "$work/tmp" "$work/home" "$work/out"
ln -s "$PRINTER_APP" "$app"
export XDG_STATE_HOME=$work/state TMPDIR=$work/tmp HOME=$work/home
unset CUPS_SERVER
tables=$work/state/korvo-printer/color-tables
server_pid=
port=

server_cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  rm -f "/run/$app_name.sock"
  rm -rf "$work"
}
trap server_cleanup EXIT

# server_start [SERVER ARGS...]: starts the server and waits for its port;
# out/ is its job folder.
server_start() {
  : >"$work/server.log"
  "$app" server -o log-file="$work/server.log" -o log-level=info -o job-folders="$work/out" "$@" \
    </dev/null >"$work/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 200); do
    port=$(sed -n "s/.*Listening for connections on '127.0.0.1:\([0-9]*\)'.*/\1/p" "$work/server.log" | head -1)
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "the server did not start:"
  cat "$work/server.out" "$work/server.log"
  return 1
}

# server_stop: the shutdown sub-command; the server must end by itself.
server_stop() {
  "$app" shutdown >/dev/null 2>&1
  for _ in $(seq 200); do
    kill -0 "$server_pid" 2>/dev/null || { wait "$server_pid"; return $?; }
    sleep 0.05
  done
  return 1
}

server_alive() { kill -0 "$server_pid" 2>/dev/null; }
printer_uri() { echo "ipp://127.0.0.1:$port/ipp/print/$1"; }

# print_request FILE FORMAT JOBNAME [IPPTOOL ATTR LINES...]: writes the
# ipptool file of a Print-Job to $work/print.test.
print_request() {
  local file=$1 format=$2 name=$3
  shift 3
  {
    echo '{'
    echo '  OPERATION Print-Job'
    echo '  GROUP operation-attributes-tag'
    echo '  ATTR charset attributes-charset utf-8'
    echo '  ATTR naturalLanguage attributes-natural-language en'
    echo '  ATTR uri printer-uri $uri'
    echo '  ATTR name requesting-user-name tester'
    echo "  ATTR mimeMediaType document-format $format"
    echo "  ATTR name job-name $name"
    echo '  GROUP job-attributes-tag'
    local line
    for line in "$@"; do echo "  $line"; done
    echo "  FILE $file"
    echo '  STATUS successful-ok'
    echo '  DISPLAY job-id'
    echo '}'
  } >"$work/print.test"
}

# ipp_print PRINTER FILE FORMAT JOBNAME [IPPTOOL ATTR LINES...]: Print-Job;
# prints the job id (nothing when the request failed).
ipp_print() {
  local printer=$1
  shift
  print_request "$@"
  ipptool -T 60 -t "$(printer_uri "$printer")" "$work/print.test" >"$work/print.out" 2>&1
  sed -n 's/.*job-id (integer) = \([0-9]*\).*/\1/p' "$work/print.out" | head -1
}

# submit PRINTER JOBNAME FILE [SUBMIT OPTIONS...]: the program's own submit;
# prints the job id (nothing when the server refused the job).
submit() {
  local printer=$1 name=$2 file=$3 out
  shift 3
  out=$("$app" submit -d "$printer" -t "$name" "$@" "$file" 2>>"$work/submit.err")
  [[ $out == "$printer"-* ]] && echo "${out#"$printer"-}"
}

# ipp_wait PRINTER JOB: waits until the job has ended and prints its final
# state (completed, canceled or aborted).
ipp_wait() {
  cat >"$work/wait.test" <<'TEST'
{
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job
  ATTR name requesting-user-name tester
  DELAY "0,0.1"
  STATUS successful-ok
  EXPECT job-state WITH-VALUE >6 REPEAT-NO-MATCH REPEAT-LIMIT 1200
  DISPLAY job-state
  DISPLAY job-state-message
  DISPLAY job-state-reasons
}
TEST
  # On a loaded machine one request can time out before the job ends: ask
  # again, a few times, and leave what ipptool saw in the test's log when
  # the job still has not ended.
  local state= attempt
  for attempt in 1 2 3; do
    ipptool -T 30 -t -d job="$2" "$(printer_uri "$1")" "$work/wait.test" >"$work/wait.out" 2>&1
    state=$(sed -n 's/.*job-state (enum) = \([a-z-]*\).*/\1/p' "$work/wait.out" | tail -1)
    case $state in completed | canceled | aborted) break ;; esac
    echo "ipp_wait $1 $2 (attempt $attempt): the job has not ended; ipptool saw:" >&2
    tail -n 20 "$work/wait.out" >&2
  done
  echo "$state"
}

# ipp_attribute PRINTER NAME: a printer attribute's value, as ipptool shows it.
ipp_attribute() {
  cat >"$work/attr.test" <<TEST
{
  OPERATION Get-Printer-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri \$uri
  ATTR keyword requested-attributes $2
  STATUS successful-ok
  DISPLAY $2
}
TEST
  ipptool -T 30 -t "$(printer_uri "$1")" "$work/attr.test" 2>/dev/null | sed -n "s/.*$2 ([^)]*) = //p" | head -1
}

# add_printer NAME DRIVER: a printer writing each job to a file in out/.
add_printer() {
  "$app" add -d "$1" -m "$2" -v "file://$work/out" >/dev/null 2>&1
}

# whole_job FILE [QUALITY]: the file holds whole jobs (header, rows, trailer).
whole_job() { "$PCL_SUMMARY" "$@" >/dev/null; }

# The printer file of a job, by its name.
job_file() { echo "$work/out/$1.prn"; }

# korvo OUT ARGS...: Korvo's printer file of a job, to compare with (OUT
# an 8.3 name in capitals, as Korvo's command line has it).
korvo() {
  local out=$1
  shift
  "$KORVO" "$@" "/F$out" </dev/null >/dev/null 2>&1
}

# same_as FILE KORVO-FILE: the same bytes, or both summaries to show the difference.
same_as() {
  cmp -s "$1" "$2" && return 0
  echo "--- $1: $("$PCL_SUMMARY" "$1" 2>&1)"
  echo "--- $2: $("$PCL_SUMMARY" "$2" 2>&1)"
  return 1
}

# last_reasons: the job-state-reasons of the job ipp_wait waited for last.
last_reasons() { sed -n 's/.*job-state-reasons ([^)]*) = //p' "$work/wait.out" | tail -1; }
