# The server left running: killed and started again it remembers its
# printers and picks up its queue (the job that was printing can be
# cancelled, the queued one prints without another job coming); a port
# that is taken stops it from starting, saying why; a server that a
# sub-command starts ends by itself; the job list is safe for a terminal;
# devices are listed and the add-printer page served without avahi.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"
SLOW_PRINTER=$bin/slow_printer

"$MAKE_CHART" IMG.TIF 400 300 >/dev/null
"$MAKE_CHART" BIG.TIF 2000 1500 >/dev/null
state_file=$work/state/korvo-printer/korvo-printer.state

# Kills: the state is written to a new file and renamed over the old one,
# so a kill while jobs come and go never leaves it empty or cut.
check "server starts" server_start
add_printer hp hp_designjet_650c
add_printer nova encad_novajet
for round in 1 2 3 4 5; do
  [ "$round" = 1 ] || server_start >/dev/null
  for i in 1 2 3; do "$app" submit -d hp -t "kill$round-$i" IMG.TIF >/dev/null 2>&1 & done
  sleep 0.$((round * 2))
  kill -KILL "$server_pid"
  wait 2>/dev/null
  check "killed in round $round: both printers in the state" \
    bash -c "grep -c '^<Printer' '$state_file' | grep -qx 2 && tail -1 '$state_file' | grep -qx '</Printer>'"
done
check "no half-written state file left" bash -c "! ls '$work/state/korvo-printer' | grep -q 'korvo-printer.state\.'"

# A job printing and one queued when the server is killed: the printer
# (a network printer that stalls after 20000 bytes) comes back on its port.
rm -f portfile resume
"$SLOW_PRINTER" portfile slow1.prn resume --take 20000 --timeout 60 &
slow=$!
for _ in $(seq 100); do [ -s portfile ] && break; sleep 0.05; done
slow_port=$(cat portfile)
check "server starts again" server_start
"$app" add -d slow -m encad_novajet -v "socket://127.0.0.1:$slow_port" >/dev/null 2>&1
printing=$(submit slow printing BIG.TIF -o copies=5)
queued=$(submit slow queued IMG.TIF)
for _ in $(seq 100); do
  [ "$("$app" jobs -d slow | awk -v j="$printing" '$1 == j {print $2}')" = processing ] && break
  sleep 0.05
done
check "the first job prints" test "$("$app" jobs -d slow | awk -v j="$printing" '$1 == j {print $2}')" = processing
kill -KILL "$server_pid"
wait "$server_pid" 2>/dev/null
touch resume  # the first printer reads on, finds the connection gone and ends
wait "$slow" 2>/dev/null
rm -f portfile resume
"$SLOW_PRINTER" portfile slow2.prn resume --take 20000 --timeout 60 --port "$slow_port" &
slow=$!
for _ in $(seq 100); do [ -s portfile ] && break; sleep 0.05; done
check "server starts after the kill" server_start
check "the interrupted job is queued again" grep -q "1 job was printing when the server stopped, queued again" \
  "$work/server.log"
for _ in $(seq 100); do
  [ "$("$app" jobs -d slow | awk -v j="$printing" '$1 == j {print $2}')" = processing ] && break
  sleep 0.1
done
check "the interrupted job prints again by itself" \
  test "$("$app" jobs -d slow | awk -v j="$printing" '$1 == j {print $2}')" = processing
"$app" cancel -d slow -j "$printing" >/dev/null 2>&1
touch resume
check "the interrupted job can be cancelled" test "$(ipp_wait slow "$printing")" = canceled
check "the queued job prints without another job coming" test "$(ipp_wait slow "$queued")" = completed
wait "$slow"
check "the queued job's data reached the printer" bash -c "'$PCL_SUMMARY' slow2.prn 2>/dev/null | grep -q 'raster 400x300'"

# The job list: a job's name is anyone's choice; its escape sequences do
# not reach the terminal.
job=$(submit hp $'evil\e]0;owned\a\e[2J\xc2\x9b31m' IMG.TIF)
check "escaped name: job completed" test "$(ipp_wait hp "$job")" = completed
"$app" jobs -d hp >jobs.out
check "the job list has the job" grep -q '^'"$job"' completed .* evil?' jobs.out
check "the job list has no control characters" bash -c "! LC_ALL=C grep -q \$'[\\x01-\\x08\\x0b-\\x1f\\x7f]\\|\\xc2[\\x80-\\x9f]' jobs.out"

# Devices and the add-printer page, without avahi (there is none here
# when no avahi-daemon runs): listed, served, nothing aborts.
if ! pgrep -x avahi-daemon >/dev/null; then
  timeout 60 "$app" devices >devices.out 2>&1
  check "devices without avahi: listed, not aborted" test $? -eq 0
  code=$(curl -s -m 60 -o addprinter.html -w '%{http_code}' "http://127.0.0.1:$port/addprinter")
  check "the add-printer page without avahi: served ($code)" test "$code" = 200
  check "the add-printer page without avahi: server still serving" server_alive
else
  echo "skipped: avahi-daemon runs here; the no-avahi cases need it stopped"
fi
check "shutdown" server_stop

# A port that is taken (its IPv4 address): the server does not start on
# [::1] alone; it says why and ends.
rm -f portfile
"$SLOW_PRINTER" portfile taken.prn resume --timeout 30 &
taker=$!
for _ in $(seq 100); do [ -s portfile ] && break; sleep 0.05; done
"$app" server -o log-file="$work/taken.log" -o server-port="$(cat portfile)" </dev/null >taken.out 2>&1 &
taken_pid=$!
for _ in $(seq 100); do kill -0 "$taken_pid" 2>/dev/null || break; sleep 0.05; done
check "port taken: the server ends" bash -c "! kill -0 $taken_pid 2>/dev/null"
wait "$taken_pid"
check "port taken: with a failure status" test $? -ne 0
check "port taken: it says why" grep -q "cannot listen on 127.0.0.1:$(cat portfile): Address already in use" taken.out
kill "$taker" 2>/dev/null
wait "$taker" 2>/dev/null

# No server running: submit starts a private one, which prints the job and
# ends by itself once it has no jobs (and on SIGTERM, at once).
private_pids() { ps -eo pid=,args= | awk -v app="$app" '$2 == app && $3 == "server" {print $1}'; }
# (Its output to a file: the private server keeps what the command had.)
"$app" submit -d hp -t private IMG.TIF >submit.out 2>&1
check "no server: submit queued the job" grep -q '^hp-' submit.out
check "no server: the private server is there" test -n "$(private_pids)"
for _ in $(seq 300); do [ -z "$(private_pids)" ] && break; sleep 0.1; done
check "no server: the private server ended by itself" test -z "$(private_pids)"
check "no server: the job printed" whole_job "$(job_file private)"
"$app" jobs -d hp >jobs2.out 2>&1
pid=$(private_pids)
check "a private server again" test -n "$pid"
kill -TERM $pid 2>/dev/null
for _ in $(seq 50); do [ -z "$(private_pids)" ] && break; sleep 0.1; done
check "a private server ends on SIGTERM" test -z "$(private_pids)"
finish
