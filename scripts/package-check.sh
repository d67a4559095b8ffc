#!/usr/bin/env bash
# Builds the Debian package (cpack -G DEB) in the build folder and checks
# what it holds. With --install (CI, as root) it also installs the package
# with dpkg, runs the installed programs as an ordinary user (made for the
# check, removed after it): the version, the manual pages and a small job,
# whose printer file must be the build's own and whose log must land in the
# user's XDG state folder with no warning; then it removes the package.
# BUILD_DIR: the build folder (default build), already built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${BUILD_DIR:-build}" && pwd)

rm -f "$build"/korvo_*.deb
if ! (cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1); then
  cat "$build/cpack.log"
  exit 1
fi
deb=$(ls "$build"/korvo_*.deb)
echo "package: $deb"
dpkg-deb -I "$deb" | sed -n 's/^ \(Package\|Version\|Depends\): /  \1: /p'

failed=0
expect() {  # expect WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then echo "  ok: $what"; else echo "  FAILED: $what"; failed=1; fi
}

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/Korvo ./usr/bin/korvo ./usr/bin/Kgui ./usr/bin/kgui \
            ./usr/share/man/man1/korvo.1.gz ./usr/share/man/man1/kgui.1.gz \
            ./usr/share/doc/korvo/README.md ./usr/share/doc/korvo/copyright; do
  expect "holds $path" grep -qxF "$path" <<<"$contents"
done
# Debian's policy: manual pages compressed with gzip -9n, none left plain.
expect "no plain manual page" bash -c '! grep -q "^./usr/share/man/.*\.1$" <<<"$0"' "$contents"
expect "the manual pages as gzip -9n gives them" \
  bash -c 'dpkg-deb --fsys-tarfile "$0" | tar -xO ./usr/share/man/man1/korvo.1.gz | cmp -s - <(gzip -9 -n -c doc/korvo.1)' "$deb"
expect "the copyright file in the machine-readable format" \
  bash -c 'dpkg-deb --fsys-tarfile "$0" | tar -xO ./usr/share/doc/korvo/copyright | head -n 1 | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"' "$deb"
# The printer application, where the build has it (PAPPL found).
if [ -x "$build/bin/korvo-printer" ]; then
  for path in ./usr/bin/korvo-printer ./usr/share/man/man1/korvo-printer.1.gz \
              ./usr/lib/systemd/system/korvo-printer.service; do
    expect "holds $path" grep -qxF "$path" <<<"$contents"
  done
  if command -v systemd-analyze >/dev/null; then
    unit=$(mktemp -d)
    dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/lib/systemd/system/korvo-printer.service >"$unit/korvo-printer.service"
    # Checked as written; its program is the installed one, which the check
    # cannot require here.
    expect "the service unit is one systemd takes" \
      bash -c 'systemd-analyze verify --man=no "$0/korvo-printer.service" 2>&1 | grep -v "/usr/bin/korvo-printer" | grep -q . && exit 1 || exit 0' "$unit"
    rm -rf "$unit"
  fi
fi
depends=$(dpkg-deb -f "$deb" Depends)
expect "depends on the libraries it links (libpng, libstdc++)" \
  bash -c '[[ $0 == *libpng16-16* && $0 == *libstdc++6* ]]' "$depends"

if [ "${1:-}" != --install ]; then
  [ "$failed" -eq 0 ] && echo "package: ok (not installed; --install does that, as root)"
  exit "$failed"
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "package: --install needs root (dpkg -i)" >&2
  exit 1
fi

# An installed korvo would be replaced and removed: only on a machine for
# tests (CI), or where none is installed.
if [ "$(dpkg-query -W -f='${db:Status-Status}' korvo 2>/dev/null)" = installed ] && [ "${CI:-}" != true ]; then
  echo "package: korvo is installed here; --install would replace and remove it (set CI=true to allow)" >&2
  exit 1
fi

user=korvo-check
scratch=$(mktemp -d)
made_user=
cleanup() {
  dpkg -r korvo >/dev/null 2>&1 || true
  [ -n "$made_user" ] && userdel -r "$user" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT
if ! id "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/bash "$user"
  made_user=yes
fi
home=$(getent passwd "$user" | cut -d: -f6)
rm -rf "$home/.local/state/korvo" "$home/.config/korvo"

dpkg -i "$deb" >/dev/null
expect "installed" test "$(dpkg-query -W -f='${db:Status-Status}' korvo)" = installed

# The job: a small chart, and what the build's own Korvo makes of it.
"$build/bin/make_chart" "$scratch/CHART.TIF" 240 300
(cd "$scratch" && KORVO_HOME="$scratch" "$build/bin/Korvo" CHART.TIF /P1 /FBUILD.PRN </dev/null >/dev/null 2>&1)
rm -f "$scratch/Korvo.log"
chmod 755 "$scratch"
chown "$user" "$scratch"

as_user() { runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"; }
expect "korvo --version as $user" test "$(cd "$scratch" && as_user korvo --version)" = "Korvo 1.52"
expect "kgui --version as $user" test "$(cd "$scratch" && as_user kgui --version)" = "Kgui 1.52"
expect "man korvo finds the installed page" test "$(as_user man -w korvo)" = /usr/share/man/man1/korvo.1.gz
expect "man kgui shows its keys" bash -c "runuser -u $user -- env -i HOME=$home PATH=/usr/bin:/bin MANWIDTH=80 man kgui 2>/dev/null | grep -q 'Quit without saving the selections'"

status=0
(cd "$scratch" && as_user korvo CHART.TIF /P1 /FCHART.PRN </dev/null >"$scratch/job.out" 2>"$scratch/job.err") || status=$?
expect "the job as $user: status 0" test "$status" -eq 0
expect "the job as $user: no warning" test ! -s "$scratch/job.err"
expect "the job as $user: the build's bytes" cmp -s "$scratch/CHART.PRN" "$scratch/BUILD.PRN"
expect "the log in ~/.local/state/korvo" grep -q "^Command line: CHART.TIF /P1 /FCHART.PRN" "$home/.local/state/korvo/Korvo.log"
expect "no log beside the program or in the job's folder" test ! -e /usr/bin/Korvo.log -a ! -e "$scratch/Korvo.log"

dpkg -r korvo >/dev/null
expect "removed" bash -c '! dpkg-query -W -f="\${db:Status-Status}" korvo 2>/dev/null | grep -qx installed'
expect "nothing left in /usr/bin" test ! -e /usr/bin/korvo -a ! -e /usr/bin/Korvo -a ! -e /usr/bin/kgui

if [ "$failed" -eq 0 ]; then echo "package: installed, run as $user and removed: ok"; fi
exit "$failed"
