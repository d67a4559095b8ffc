#!/usr/bin/env bash
# Installs what is missing (scripts/setup.sh), builds everything and runs
# every test. Extra arguments go to cmake. BUILD_DIR chooses the build
# folder (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
