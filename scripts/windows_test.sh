#!/usr/bin/env bash
# Builds the Windows build's tests and runs them under wine:
# windows_test.sh BUILD_FOLDER [ctest options]. One wine server, and the
# prefix's own services, serve every program of the run and stop with it.
set -euo pipefail
build=${1:?usage: windows_test.sh build-windows/test [ctest options]}
jobs=${JOBS:-$(nproc)}
# The server runs in the prefix's folder: a new prefix is made there by the
# first program.
mkdir -p "${WINEPREFIX:-$HOME/.wine}"
wineserver -p
trap 'wineserver -k || true' EXIT
# The services that the prefix's first program starts keep its output
# open for as long as they run: started here, they hold no test's output
# (ctest would wait for it to close).
wine cmd /c exit </dev/null >/dev/null 2>&1
# Building lists the tests' cases, which runs the test programs.
cmake --build "$build" -j "$jobs"
cd "$build"
SDL_VIDEODRIVER=dummy ctest --output-on-failure -j "$jobs" "${@:2}"
