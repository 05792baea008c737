#!/usr/bin/env bash
# Builds Kadro and runs all of its tests (`make test`, which installs what
# they need) on Debian 13, with its FFmpeg 7 and GCC 14, in a root that
# debian_root.sh makes once and keeps. Deprecation warnings fail the build
# there as any warning does.
set -euo pipefail
cd "$(dirname "$0")/.."
# setup.sh first: a new root has no make.
exec scripts/debian_root.sh --keep trixie sh -c './scripts/setup.sh test && make test JOBS="$1"' sh "${JOBS:-$(nproc)}"
