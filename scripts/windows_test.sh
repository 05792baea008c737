#!/usr/bin/env bash
# Runs the Windows build's tests under wine: windows_test.sh BUILD_FOLDER
# [ctest options]. One wine server serves every test program of the run,
# and stops with it.
set -euo pipefail
build=${1:?usage: windows_test.sh build-windows/test [ctest options]}
wineserver -p
trap 'wineserver -k || true' EXIT
cd "$build"
SDL_VIDEODRIVER=dummy ctest --output-on-failure -j "${JOBS:-$(nproc)}" "${@:2}"
