# The printer application's web interface in a real browser: headless
# Chromium loads the printer's pages (status, supplies, jobs, media,
# printing defaults with the vendor attributes) and the colour-table page,
# whose forms take what a user types (posted with curl, as the browser's
# forms do); each page's text is checked and a screenshot taken.
# PRINTERAPP_SCREENSHOTS=FOLDER keeps the screenshots there to be looked at.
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
# session PATH: the session token of a page's forms.
session() { curl -s "$base$1" | sed -n 's/.*name="session" value="\([0-9a-f]*\)".*/\1/p' | head -1; }
# post PATH FIELD=VALUE...: posts a form as the browser does; the page's banner.
post() {
  local path=$1 token fields=()
  shift
  token=$(session "$path")
  for field in "$@"; do fields+=(--data-urlencode "$field"); done
  curl -s "${fields[@]}" --data-urlencode "session=$token" "$base$path" | sed -n 's/.*<div class="banner">\(.*\)<\/div>.*/\1/p'
}

# Colour tables, added through the page's form: the form's session token first.
for s in $(seq 0 255); do printf '%04x%04x%04x%04x' $((s / 2)) $((255 - s)) $((s * s / 255)) $((s > 215 ? 255 : s + 40)); done |
  sed 's/\(..\)\(..\)/\2\1/g' | xxd -r -p >bent.tbl
head -c 1000 bent.tbl >short.tbl
tr '\000-\377' '\377\000-\376' <bent.tbl >other.tbl
session=$(session /color-tables)
check "the form carries a session token" test -n "$session"
# add NAME FILE [REPLACE]: the page's answer.
add_table() {
  local replace=()
  [ -n "${3:-}" ] && replace=(-F replace=on)
  curl -s -F "session=$session" -F action=add -F "name=$1" -F "table=@$2" "${replace[@]}" "$base/color-tables" |
    sed -n 's/.*<div class="banner">\(.*\)<\/div>.*/\1/p'
}
check "a 2048-byte table is added" test "$(add_table 'Photo Bent' bent.tbl)" = "Table &quot;photo-bent&quot; added."
check "a short file is refused, its size said" bash -c "[[ '$(add_table short short.tbl)' == *'exactly 2048 bytes; this file has 1000'* ]]"
check "a name is not overwritten" bash -c "[[ '$(add_table photo-bent other.tbl)' == *'already: tick Replace'* ]]"
check "the table is kept in the state folder" cmp -s bent.tbl "$tables/photo-bent.tbl"
check "the table is replaced when asked" test "$(add_table photo-bent other.tbl replace)" = "Table &quot;photo-bent&quot; added."
check "replaced" cmp -s other.tbl "$tables/photo-bent.tbl"
check "a slash in a name is no folder" test "$(add_table a/b bent.tbl)" = "Table &quot;a-b&quot; added."
truncate -s 100M huge.tbl
check "a 100 MB upload is refused by its size" bash -c "[[ '$(add_table huge huge.tbl)' == 'The upload is 10485'*' bytes: a colour table is exactly 2048 bytes.' ]]"
check "the printers offer them" test "$(ipp_attribute hp korvo-color-table-supported)" = none,a-b,photo-bent
"$app" modify -d nova -o korvo-color-table-default=photo-bent >/dev/null 2>&1
check "a table in use is not removed" bash -c "[[ '$(post /color-tables action=remove name=photo-bent)' == *'is the default of nova'* ]]"
check "still there" test -e "$tables/photo-bent.tbl"
check "a table not in use is removed" test "$(post /color-tables action=remove name=a-b)" = "Table &quot;a-b&quot; removed."

check "colour tables page" browse tables /color-tables
check "tables: the table and its curves" grep -q '<h2 class="title">photo-bent</h2>' tables.html
check "tables: four ink curves" test "$(grep -o '<polyline' tables.html | wc -l)" -eq 4
check "tables: each printer's choice" grep -q 'nova</a>: photo-bent' tables.html

check "status page" browse status /hp
check "status: the printer" grep -q 'HP DesignJet 650C' status.html
check "status: the colour-table link" grep -q 'href="/color-tables"' status.html
check "status: the supplies link" grep -q 'href="/hp/supplies"' status.html

# The supplies page printer-supply-info-uri names.
check "supplies page" browse supplies /hp/supplies
check "supplies: four inks" test "$(grep -c '<tr><td><span' supplies.html)" -eq 4
check "supplies: levels not reported" grep -q 'not reported by the printer' supplies.html

# The jobs page says why a job ended.
printf 'not a picture' >bad.png
job=$(ipp_print hp bad.png image/png broken-picture)
ipp_wait hp "$job" >/dev/null
check "jobs page" browse jobs /hp/jobs
check "jobs: the aborted job's reason" grep -q 'broken-picture</td>.*Aborted at.*The document is not a PNG' jobs.html

# The media page: the roll and the sheet feed; saving keeps both.
check "media page" browse media /nova/media
check "media: the roll" grep -q '36-inch roll' media.html
check "media: the sheet feed" grep -q 'Sheet Feed' media.html
check "media: saved" test "$(post /nova/media roll-width=24 roll-type=photographic sheet-size=na_arch-c_18x24in sheet-type=stationery)" = "Changes saved."
check "media: both loaded" test "$(ipp_attribute nova media-ready)" = roll_main-roll_24x1800in,na_arch-c_18x24in
check "media: the default page fits the roll" test "$(ipp_attribute nova media-default)" = na_arch-d_24x36in
# On a 30-inch roll the default page is a narrower sheet (ISO B1): a
# picture naming no size still gets a page of the roll's width, 29.6
# inches printed (8880 dots at 300 dpi).
post /nova/media roll-width=30 roll-type=photographic sheet-size=na_arch-c_18x24in sheet-type=stationery >/dev/null
"$MAKE_CHART" PIC.TIF 60 40 >/dev/null
"$MAKE_PWG" PIC.TIF pic.png --png
job=$(ipp_print nova pic.png image/png on-30-inches)
ipp_wait nova "$job" >/dev/null
check "media: a picture on a 30-inch roll is the roll's width" \
  bash -c "'$PCL_SUMMARY' '$(job_file on-30-inches)' | grep -q 'raster 8880x'"
post /nova/media roll-width=24 roll-type=photographic sheet-size=na_arch-c_18x24in sheet-type=stationery >/dev/null

# The printing defaults: what is typed as gamma or brightness must be a number.
check "defaults page" browse defaults /nova/printing
check "defaults: gamma" grep -q 'Gamma (error diffusion strength' defaults.html
check "defaults: brightness" grep -q 'Brightness (above 1 lighter)' defaults.html
check "defaults: the table chosen" grep -q '<option value="photo-bent" selected' defaults.html
check "defaults: resolutions" grep -q '300 dpi' defaults.html
form=(korvo-color-table=photo-bent print-quality=high printer-resolution=300 media-source=main-roll)
check "defaults: gamma abc refused" bash -c "[[ '$(post /nova/printing korvo-gamma=abc korvo-brightness=1 "${form[@]}")' == 'Gamma is a number'*'&quot;abc&quot; not saved.' ]]"
check "defaults: brightness 0 refused" bash -c "[[ '$(post /nova/printing korvo-gamma=1 korvo-brightness=0 "${form[@]}")' == 'Brightness is a number above 0'* ]]"
check "defaults: nothing saved then" test "$(ipp_attribute nova korvo-gamma-default)" = 1
check "defaults: numbers saved" test "$(post /nova/printing korvo-gamma=1.4 korvo-brightness=0.9 "${form[@]}")" = "Changes saved."
check "defaults: gamma 1.4" test "$(ipp_attribute nova korvo-gamma-default)" = 1.4
check "server still serving" server_alive
check "shutdown" server_stop
finish
