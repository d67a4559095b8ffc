# The printer application's web interface in a real browser: headless
# Chromium loads the printer's pages (status, media, printing defaults with
# the vendor attributes) and the colour-table page, whose form takes a
# table (posted with curl, as the browser's form does); each page's text
# is checked and a screenshot taken. PRINTERAPP_SCREENSHOTS=FOLDER keeps
# the screenshots there to be looked at.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/printerapp_lib.sh"
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || { echo "skipped: chromium is not installed"; exit 77; }
command -v curl >/dev/null 2>&1 || { echo "skipped: curl is not installed"; exit 77; }

check "server starts" server_start
add_printer hp hp_designjet_650c
add_printer nova encad_novajet
base="http://127.0.0.1:$port"

# browse NAME PATH: the page's DOM into NAME.html and a screenshot into NAME.png.
browse() {
  local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --user-data-dir="$work/chromium-$1" --window-size=1280,1000)
  # The sandbox needs a user of its own: root runs without it.
  [ "$(id -u)" -eq 0 ] && flags+=(--no-sandbox)
  timeout 90 "$chromium" "${flags[@]}" --dump-dom "$base$2" >"$1.html" 2>"$1.err" &&
    timeout 90 "$chromium" "${flags[@]}" --screenshot="$work/$1.png" "$base$2" >>"$1.err" 2>&1
  if [ -n "${PRINTERAPP_SCREENSHOTS:-}" ] && [ -s "$1.png" ]; then
    mkdir -p "$PRINTERAPP_SCREENSHOTS" && cp "$1.png" "$PRINTERAPP_SCREENSHOTS/"
  fi
  [ -s "$1.png" ] && [ -s "$1.html" ]
}

# A table added through the page's form: the form's session token first.
for s in $(seq 0 255); do printf '%04x%04x%04x%04x' $((s / 2)) $((255 - s)) $((s * s / 255)) $((s > 215 ? 255 : s + 40)); done |
  sed 's/\(..\)\(..\)/\2\1/g' | xxd -r -p >bent.tbl
head -c 1000 bent.tbl >short.tbl
session=$(curl -s "$base/color-tables" | sed -n 's/.*name="session" value="\([0-9a-f]*\)".*/\1/p' | head -1)
check "the form carries a session token" test -n "$session"
post_table() {
  curl -s -F "session=$session" -F action=add -F "name=$1" -F "table=@$2" "$base/color-tables"
}
check "a 2048-byte table is added" bash -c "$(declare -f post_table); session=$session base=$base; post_table 'Photo Bent' bent.tbl | grep -q 'Table &quot;photo-bent&quot; added'"
check "a short file is refused" bash -c "$(declare -f post_table); session=$session base=$base; post_table short short.tbl | grep -q 'exactly 2048 bytes'"
check "the table is kept in the state folder" cmp -s bent.tbl "$tables/photo-bent.tbl"
check "the printers offer it" test "$(ipp_attribute hp korvo-color-table-supported)" = none,photo-bent
"$app" modify -d nova -o korvo-color-table-default=photo-bent >/dev/null 2>&1

check "colour tables page" browse tables /color-tables
check "tables: the table and its curves" grep -q '<h2 class="title">photo-bent</h2>' tables.html
check "tables: four ink curves" test "$(grep -o '<polyline' tables.html | wc -l)" -eq 4
check "tables: each printer's choice" grep -q 'nova</a>: photo-bent' tables.html
check "status page" browse status /hp
check "status: the printer" grep -q 'HP DesignJet 650C' status.html
check "status: the colour-table link" grep -q 'href="/color-tables"' status.html
check "media page" browse media /nova/media
check "media: the roll" grep -qi 'main roll media' media.html
check "defaults page" browse defaults /nova/printing
check "defaults: gamma" grep -q 'Gamma (error diffusion strength' defaults.html
check "defaults: brightness" grep -q 'Brightness (above 1 lighter)' defaults.html
check "defaults: the table chosen" grep -q '<option value="photo-bent" selected' defaults.html
check "defaults: resolutions" grep -q '300dpi' defaults.html
check "server still serving" server_alive
check "shutdown" server_stop
finish
