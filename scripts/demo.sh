#!/usr/bin/env bash
# `make demo`: Kadro on the sample video that the project ships (see
# samples/README.md), after `make` has built build/kadro. Each step shows
# its command line and Kadro's own lines.
set -euo pipefail
cd "$(dirname "$0")/.."

demo=build/demo
frames=$demo/frames
rm -rf "$demo"
mkdir -p "$frames"

# run COMMAND...: shows the command line, then runs it
run() {
  echo "\$ $*"
  "$@"
}

# Extraction: every frame of the sample as a BMP file.
run build/kadro samples/testsrc2.mp4 "$frames/frame%03d.bmp"
echo "$(find "$frames" -name '*.bmp' | wc -l) BMP files in $frames"

# Assembly: those frames back into an uncompressed AVI at the sample's rate.
avi=$demo/frames.avi
run build/kadro -framerate 25 "$frames/frame%03d.bmp" "$avi"
echo "AVI file of the frames: $avi"
