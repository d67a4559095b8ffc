#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests, the demo, the fuzz
# targets and the Debian package need: only the ones that are missing, and
# nothing at all when every one is there. As root it runs apt-get itself;
# otherwise through sudo when sudo works without asking for a password;
# otherwise it prints the one command to run and fails.
#
# scripts/demo.sh, scripts/test.sh and .ci/run call it first. With
# `--print` it only lists the packages.
set -euo pipefail

# The one list, by what needs it. None needs its recommended extras.
packages=(
  cmake make g++                                # the build
  libtsan2                                      # the thread-sanitizer build of the threaded code's tests
  libgtest-dev libgmock-dev libbenchmark-dev    # the tests and the benchmarks
  libpng-dev zlib1g-dev                         # PNG pictures of the screen and of the dots
  libjpeg-dev                                   # the printer application reads JPEG itself
  console-setup-linux                           # the 8 x 14 console fonts the canvas font is made from
  tmux                                          # tests in a real terminal
  clang libclang-rt-14-dev                      # the fuzz targets (libFuzzer)
  cups-daemon cups-client                       # the print-queue tests' own scheduler
  libpappl-dev                                  # the printer application korvo-printer
  cups-ipp-utils                                # its tests' IPP client (ipptool)
  cups cups-filters                             # its end-to-end test: CUPS renders a PDF for it
  chromium curl                                 # its web page's test
  dpkg-dev file                                 # the Debian package (cpack -G DEB, dpkg-shlibdeps)
  groff-base man-db                             # the manual pages and their check
  libtiff-tools graphicsmagick ghostscript      # the README's "Other images" commands
)

if [ "${1:-}" = --print ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "setup: no dpkg here (not Debian?); install the equivalents of: ${packages[*]}" >&2
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n env DEBIAN_FRONTEND=noninteractive)
else
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: install them as root, then run this again:" >&2
  echo "  apt-get update && $install_line" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
