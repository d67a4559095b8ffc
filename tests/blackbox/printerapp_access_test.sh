# Who may do what, through the real server: another local user (uid
# 65534, where the test runs as root) may print through the server's
# socket but not manage printers there; with an auth-service the TCP port
# asks for a login; file:// devices reach only printer ports and the job
# folders, never through a link, never over an earlier job, and what they
# write is the owner's alone.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"

"$MAKE_CHART" IMG.TIF 400 300 >/dev/null
"$MAKE_PWG" IMG.TIF good.pwg
# The owner's private files, as in a home folder.
mkdir -p "$work/home/private" "$work/out/sub" "$work/elsewhere"
chmod 700 "$work/home/private"
echo "# the owner's start-up file" >"$work/home/private/.profile"
chmod 600 "$work/home/private/.profile"
cp "$work/home/private/.profile" profile.orig
ln -s "$work/home/private" "$work/out/linked-folder"
touch "$work/out/plain-file"

check "server starts" server_start
socket=$(sed -n "s/.*Listening for connections on '\(\/[^']*\.sock\)'.*/\1/p" "$work/server.log" | head -1)
check "the server has its socket" test -S "$socket"
socket_uri="ipp://$(printf %s "$socket" | sed 's|/|%2F|g')/ipp/system"

# create_printer URI NAME DEVICE [CLIENT PREFIX...]: Create-Printer; prints
# the status code.
create_printer() {
  local uri=$1 name=$2 device=$3
  shift 3
  cat >"$work/create.test" <<'TEST'
{
  OPERATION Create-Printer
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri system-uri $uri
  ATTR keyword printer-service-type print
  ATTR uri smi55357-device-uri $device
  ATTR keyword smi55357-driver hp_designjet_650c
  GROUP printer-attributes-tag
  ATTR name printer-name $pname
  STATUS successful-ok
}
TEST
  chmod 644 "$work/create.test"
  "$@" ipptool -T 30 -tv -d pname="$name" -d device="$device" "$uri" "$work/create.test" 2>&1 |
    sed -n 's/.*status-code = \([a-z-]*\).*/\1/p' | head -1
}

# The owner (this test) manages printers through the socket.
check "owner on the socket: printer added" test "$(create_printer "$socket_uri" hp "file://$work/out")" = successful-ok

# Another local user on the socket: it may print, it may not manage.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  nobody=(timeout 60 setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work" "$work/bin"
  chmod 644 good.pwg
  got=$(create_printer "$socket_uri" evil "file://$work/home/private/.profile" "${nobody[@]}")
  check "another user on the socket: $got" test "$got" = client-error-forbidden
  got=$(create_printer "$socket_uri" evil2 "file://$work/out" "${nobody[@]}")
  check "another user on the socket, job folder: $got" test "$got" = client-error-forbidden
  print_request good.pwg image/pwg-raster "by-nobody"
  chmod 644 "$work/print.test"
  "${nobody[@]}" ipptool -T 30 -t "ipp://$(printf %s "$socket" | sed 's|/|%2F|g')/ipp/print/hp" "$work/print.test" \
    >"$work/print.out" 2>&1
  job=$(sed -n 's/.*job-id (integer) = \([0-9]*\).*/\1/p' "$work/print.out" | head -1)
  check "another user on the socket may print" test "$(ipp_wait hp "$job")" = completed
  check "only the owner's printers" test "$("$app" printers | sort | tr '\n' ' ')" = "hp "
else
  echo "skipped: another user's requests need root (setpriv to uid 65534)"
fi

# Which file:// devices may be used.
# device | added?
cases="\
file://$work/out|yes
file://$work/out/sub|yes
file:///dev/null|yes
file://$work/home/private/.profile|no
file://$work/home/private|no
file://$work/elsewhere|no
file://$work/out/linked-folder|no
file://$work/out/plain-file|no
file://$work/out/../home/private|no
file:///dev/tty|no
file:///dev/nonexistent|no"
n=0
while IFS='|' read -r device expected; do
  n=$((n + 1))
  got=$(create_printer "$socket_uri" "device$n" "$device")
  added=$([ "$got" = successful-ok ] && echo yes || echo no)
  check "$device: added $added, expected $expected" test "$added" = "$expected"
done <<<"$cases"
check "refusals are logged with the reason" grep -q "Device file://$work/home/private/.profile refused: " "$work/server.log"
check "the owner's start-up file is untouched" cmp -s "$work/home/private/.profile" profile.orig

# The folder device: a new private file per job, never through a link
# planted in the folder, never over an earlier job.
ln -s "$work/home/private/.profile" "$work/out/planted.prn"
job=$(submit hp planted good.pwg)
check "planted link: job completed" test "$(ipp_wait hp "$job")" = completed
check "planted link: its target untouched" cmp -s "$work/home/private/.profile" profile.orig
check "planted link: the job went to a file of its own" whole_job "$(job_file planted-2)"
for i in 1 2 3; do
  job=$(submit hp same good.pwg)
  check "same name $i: completed" test "$(ipp_wait hp "$job")" = completed
done
check "same name: three files" test "$(ls "$work/out" | grep -c '^same\(-[0-9]\)*\.prn$')" = 3
check "job files are the owner's alone" test "$(stat -c %a "$(job_file same-3)")" = 600
# A job that sends nothing (its colour table is not there) leaves no file.
job=$(submit hp notable good.pwg -o korvo-color-table=missing)
check "no data: job aborted" test "$(ipp_wait hp "$job")" = aborted
check "no data: no file" test ! -e "$(job_file notable)"

# A folder swapped for a link after the printer was added: no job writes
# through it (the printer waits for its device; the job is cancelled).
create_printer "$socket_uri" swapped "file://$work/out/sub" >/dev/null
rmdir "$work/out/sub"
ln -s "$work/home/private" "$work/out/sub"
job=$(submit swapped through good.pwg)
sleep 1
check "swapped folder: nothing written through the link" test ! -e "$work/home/private/through.prn"
"$app" cancel -d swapped -j "$job" >/dev/null 2>&1
check "swapped folder: the job can be cancelled" test "$(ipp_wait swapped "$job")" = canceled

check "server still serving" server_alive
check "shutdown" server_stop

# With an auth-service, the TCP port asks for a login, whoever calls; the
# socket stays the owner's.
check "server with a login starts" server_start -o auth-service=login
got=$(create_printer "ipp://127.0.0.1:$port/ipp/system" tcp "file://$work/out")
check "login service, TCP without a login: $got" test "$got" = client-error-not-authenticated
got=$(create_printer "$socket_uri" owned "file://$work/out")
check "login service, the owner on the socket: $got" test "$got" = successful-ok
if [ -n "${nobody[*]:-}" ]; then
  got=$(create_printer "$socket_uri" evil3 "file://$work/out" "${nobody[@]}")
  check "login service, another user on the socket: $got" test "$got" = client-error-forbidden
fi
check "shutdown again" server_stop
finish
