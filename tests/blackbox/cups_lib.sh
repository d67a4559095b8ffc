# A CUPS scheduler of the test's own (own configuration, spool and a private
# socket; nothing of the system's set-up is touched), for tests sourced
# after lib.sh. cups_start skips the test (status 77) where CUPS is not
# installed or cannot run; cups_stop ends the scheduler. The device
# "tofile:PATH" copies a job to PATH.
cups_start() {
  local tool
  for tool in cupsd lpadmin lp lpstat; do
    if ! command -v "$tool" >/dev/null 2>&1 && ! [ -x "/usr/sbin/$tool" ]; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
  PATH=$PATH:/usr/sbin
  local serverbin=/usr/lib/cups
  [ -d "$serverbin/daemon" ] || { echo "skipped: no $serverbin/daemon"; exit 77; }

  cups=$work/cups
  mkdir -p "$cups"/{root,spool,cache,state,tmp,log,bin/backend}
  chmod 755 "$work" "$cups"
  # Filters may run as another user, with the scheduler's temporary folder.
  chmod 1777 "$cups/tmp"
  ln -s "$serverbin/daemon" "$cups/bin/daemon"
  [ -d "$serverbin/filter" ] && ln -s "$serverbin/filter" "$cups/bin/filter"
  local backend
  for backend in ipp; do
    [ -e "$serverbin/backend/$backend" ] && ln -s "$serverbin/backend/$backend" "$cups/bin/backend/$backend"
  done
  # Mode 0700 makes the scheduler run it as the user it runs as itself.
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
LogLevel ${CUPS_TEST_LOG_LEVEL:-warn}
MaxLogSize 0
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
  for _ in $(seq 100); do
    lpstat -r 2>/dev/null | grep -q "is running" && break
    kill -0 "$cupsd_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    echo "skipped: cupsd does not start here"
    cat "$cups/log/cupsd.out" "$cups/log/error_log" 2>/dev/null | tail -5
    cups_stop
    exit 77
  fi
}

cups_stop() {
  [ -n "${cupsd_pid:-}" ] || return 0
  kill "$cupsd_pid" 2>/dev/null
  wait "$cupsd_pid" 2>/dev/null
  cupsd_pid=
}

# queue_done QUEUE FILE: waits until the queue has no job left and FILE is there.
queue_done() {
  local queue=$1 file=$2
  for _ in $(seq 600); do
    if [ -z "$(lpstat -o "$queue" 2>/dev/null)" ] && [ -e "$file" ]; then return 0; fi
    sleep 0.1
  done
  return 1
}
