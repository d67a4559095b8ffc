# Korvo printing through a real print queue: a CUPS scheduler of its own
# (own configuration, spool and a private socket; nothing of the system's
# set-up is touched), a raw queue whose device writes the job to a file,
# KORVO_LPT1 set to "|lp -d QUEUE -o raw". The bytes that reach the queue's
# file must be those of the same job written to a file.
# Skipped (status 77) where CUPS is not installed or cannot run.
source "$(dirname "$0")/lib.sh"

for tool in cupsd lpadmin lp lpstat; do
  if ! command -v "$tool" >/dev/null 2>&1 && ! [ -x "/usr/sbin/$tool" ]; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
PATH=$PATH:/usr/sbin
serverbin=/usr/lib/cups
[ -d "$serverbin/daemon" ] || { echo "skipped: no $serverbin/daemon"; exit 77; }

cups=$work/cups
mkdir -p "$cups"/{root,spool,cache,state,tmp,log,bin/backend}
chmod 755 "$work" "$cups"
ln -s "$serverbin/daemon" "$cups/bin/daemon"
[ -d "$serverbin/filter" ] && ln -s "$serverbin/filter" "$cups/bin/filter"
# The device: "tofile:PATH" copies the job to PATH. Mode 0700 makes the
# scheduler run it as the user it runs as itself.
cat >"$cups/bin/backend/tofile" <<'SCRIPT'
#!/bin/sh
if [ $# -eq 0 ]; then echo 'file tofile "Unknown" "Job into a file"'; exit 0; fi
out=${DEVICE_URI#tofile:}
if [ $# -ge 6 ]; then exec cat -- "$6" >"$out"; else exec cat >"$out"; fi
SCRIPT
chmod 700 "$cups/bin/backend/tofile"
cat >"$cups/cups-files.conf" <<CONF
ServerRoot $cups/root
ServerBin $cups/bin
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
CONF
cat >"$cups/cupsd.conf" <<CONF
Listen $cups/cups.sock
LogLevel warn
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
export CUPS_SERVER=$cups/cups.sock

cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$cups/log/cupsd.out" 2>&1 &
cupsd_pid=$!
trap 'kill "$cupsd_pid" 2>/dev/null; wait "$cupsd_pid" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  lpstat -r 2>/dev/null | grep -q "is running" && break
  kill -0 "$cupsd_pid" 2>/dev/null || break
  sleep 0.1
done
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
  echo "skipped: cupsd does not start here"
  cat "$cups/log/cupsd.out" "$cups/log/error_log" 2>/dev/null | tail -5
  exit 77
fi

# Waits until the queue has no job left and its file is there.
queue_done() {
  local queue=$1 file=$2
  for _ in $(seq 600); do
    if [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && [ -e "$file" ]; then return 0; fi
    sleep 0.1
  done
  return 1
}

"$MAKE_CHART" chart.tif 96 32 >/dev/null
pids=()
for p in 1 2; do
  lpadmin -p "KORVO$p" -E -v "tofile:$work/queue$p.prn" -m raw 2>/dev/null
  run_korvo file$p.txt chart.tif /P$p /Ffile$p.prn
  check "P$p to a file" test "$status" -eq 0
  KORVO_LPT1="|lp -d KORVO$p -o raw" "$KORVO" chart.tif /P$p </dev/null >queue$p.txt 2>&1 &
  pids+=($!)
done
for p in 1 2; do
  wait "${pids[$((p - 1))]}"
  check "P$p to the queue ends with 0" test $? -eq 0
  check "P$p queue job done" queue_done "KORVO$p" "$work/queue$p.prn"
  check "P$p queue got the same bytes" cmp -s FILE$p.PRN "queue$p.prn"
done

# A queue that does not exist: lp fails, and so does the job.
KORVO_LPT1="|lp -d NOSUCHQUEUE -o raw" run_korvo noqueue.txt chart.tif /P2
check "missing queue: 14" test "$status" -eq 14
check "missing queue: lp's words" grep -q "exited with status 1: lp:" noqueue.txt.err

finish
