#!/usr/bin/env bash
# `make bench`: every benchmark script in this folder, one after another.
set -euo pipefail
cd "$(dirname "$0")/.."
for script in bench/*_bench.sh; do
  bash "$script" "$(realpath build/kadro)"
done
