# Jobs that arrive together, as in a shop where phones and laptops send
# while a plotter prints: rounds of concurrent submissions of every format
# from several clients at once, some cancelled as they come, then the
# stock IPP test suites. The server must not crash or hang, every job must
# end, and no job may be printed twice or over another. Load stays on
# loopback, bounded in count and time.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"

"$MAKE_CHART" IMG.TIF 400 300 >/dev/null
"$MAKE_PWG" IMG.TIF good.pwg
printf '\033E\033*r0B\033E' >raw.prn
check "server starts" server_start
add_printer hp hp_designjet_650c
add_printer nova encad_novajet

# job_states PRINTER: "STATE COUNT" lines of the printer's jobs.
job_states() { "$app" jobs -d "$1" | awk '{print $2}' | sort | uniq -c | awk '{print $2, $1}'; }

# One round: 9 jobs at once on the two printers (TIFF and raster through
# the program's own submit, raster through ipptool, printer-ready PCL);
# in some rounds the first of them is cancelled as soon as it is queued.
rounds=8
expected=0
for round in $(seq "$rounds"); do
  pids=()
  for i in 1 2; do
    "$app" submit -d hp -t "tiff${round}x$i" IMG.TIF >/dev/null 2>>"$work/submit.err" &
    pids+=($!)
    "$app" submit -d nova -t "pwg${round}x$i" good.pwg >/dev/null 2>>"$work/submit.err" &
    pids+=($!)
  done
  for i in 1 2 3; do
    print_request good.pwg image/pwg-raster "ipp${round}x$i"
    cp "$work/print.test" "$work/print-$i.test"
    printer=$([ "$i" = 2 ] && echo nova || echo hp)
    ipptool -T 60 -t "$(printer_uri "$printer")" "$work/print-$i.test" >/dev/null 2>&1 &
    pids+=($!)
  done
  "$app" submit -d hp -t "raw${round}x" -o document-format=application/vnd.hp-pcl raw.prn >/dev/null 2>&1 &
  pids+=($!)
  if ((round % 3 == 0)); then
    job=$(submit hp "cancel${round}x" IMG.TIF)
    "$app" cancel -d hp -j "$job" >/dev/null 2>&1
  else
    "$app" submit -d hp -t "tiff${round}x3" IMG.TIF >/dev/null 2>>"$work/submit.err" &
    pids+=($!)
  fi
  wait "${pids[@]}"
  expected=$((expected + 9))
  server_alive || break
done
check "the server survived $rounds rounds of 9 jobs at once" server_alive

# Every job ends.
for _ in $(seq 600); do
  busy=$({ "$app" jobs -d hp; "$app" jobs -d nova; } | awk '$2 ~ /pending|processing/' | wc -l)
  [ "$busy" = 0 ] && break
  sleep 0.1
done
check "every job has ended" test "$busy" = 0
states="$(job_states hp) $(job_states nova)"
completed=$(awk '{for (i = 1; i < NF; i += 2) if ($i == "completed") n += $(i + 1)} END {print n + 0}' <<<"$states")
canceled=$(awk '{for (i = 1; i < NF; i += 2) if ($i == "canceled") n += $(i + 1)} END {print n + 0}' <<<"$states")
check "all $expected jobs there, each completed or cancelled ($states)" test $((completed + canceled)) = "$expected"
check "only the cancelled ones cancelled" test "$canceled" -le $((rounds / 3))
check "no submit refused" test ! -s "$work/submit.err"
# Each job's printer file once: a job printed twice (or two jobs of one
# name) would leave a second file "NAME-2.prn".
check "no job printed twice" bash -c "! ls '$work/out' | grep -q -- '-2\.prn$'"
files=$(ls "$work/out" | wc -l)
check "a printer file for each completed job ($files files, $completed completed)" \
  test "$files" -ge "$completed" -a "$files" -le $((completed + canceled))
broken=
for file in "$work/out"/*.prn; do
  case $(basename "$file") in cancel* | raw*) continue ;; esac
  whole_job "$file" || broken="$broken $(basename "$file")"
done
check "every printer file a whole job:${broken:- yes}" test -z "$broken"

# The stock IPP suites, both printers, while jobs keep coming.
suites=/usr/share/cups/ipptool
if [ -f "$suites/ipp-1.1.test" ] && [ -f "$suites/ipp-2.0.test" ]; then
  pids=()
  for suite in ipp-1.1 ipp-2.0; do
    for printer in hp nova; do
      (cd "$suites" && ipptool -T 30 -t -f "$work/good.pwg" "$(printer_uri "$printer")" "$suite.test") \
        >"$work/$suite-$printer.out" 2>&1 &
      pids+=($!)
    done
  done
  for i in 1 2 3 4; do
    "$app" submit -d hp -t "suites${i}x" IMG.TIF >/dev/null 2>&1 &
    pids+=($!)
  done
  wait "${pids[@]}"
  check "the server survived the stock IPP suites" server_alive
  check "the suites ran to their end" grep -q "ipp-2.0.test" "$work/ipp-2.0-hp.out"
else
  echo "skipped: the stock IPP suites (cups-ipp-utils' $suites) are not there"
fi

check "shutdown ends the server" server_stop
finish
