#!/usr/bin/env bash
# Assembly: 300 BMPs of 1280x720x24 into an uncompressed AVI, Kadro against
# the ffmpeg command line and against the floor (cat of the same bytes into
# one file), all on the build's file system; then Kadro's peak memory for
# 3000 frames against 300 (an AVI past 4 GiB, with its OpenDML index).
set -euo pipefail
KADRO=$(realpath "${1:?usage: $0 path/to/kadro}")
# All three commands are bound by the kernel's copying, which varies a lot on
# a shared machine: more rounds than usual unless asked otherwise.
rounds=${ROUNDS:-9}
source "$(dirname "$0")/lib.sh"

DIR="$(realpath "$(dirname "$0")/..")/build/bench-assemble"
rm -rf "$DIR"
mkdir -p "$DIR/in" "$DIR/many"
trap 'rm -rf "$DIR"' EXIT
cd "$DIR"
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720:rate=30 -frames:v 300 -pix_fmt bgr24 in/%05d.bmp

# Each command starts with the previous one's output written out (sync), so
# that none pays for another's writeback.
ROUNDS=$rounds compare "assembly: 300 BMPs of 1280x720x24 to an uncompressed AVI" "rm -f out.avi out.raw; sync" \
  kadro "'$KADRO' -framerate 30 'in/*.bmp' out.avi" \
  ffmpeg "ffmpeg -nostdin -loglevel error -y -framerate 30 -i in/%05d.bmp -c:v rawvideo -pix_fmt bgr24 out.avi" \
  "cat (floor)" "cat in/*.bmp > out.raw"

# 3000 names for the same 300 pictures: ten links to each.
for ((n = 0; n < 3000; n++)); do
  ln "$(printf 'in/%05d.bmp' $((n % 300 + 1)))" "$(printf 'many/%05d.bmp' "$n")"
done
ROUNDS=1 compare "assembly memory: 300 frames against 3000" "rm -f out.avi; sync" \
  "kadro 300 frames" "'$KADRO' -framerate 30 'in/*.bmp' out.avi" \
  "kadro 3000 frames" "'$KADRO' -framerate 30 'many/*.bmp' out.avi"
echo "  3000-frame AVI: $(stat -c %s out.avi) bytes, $(ffprobe -v error -count_packets -show_entries \
  stream=nb_read_packets -of csv=p=0 out.avi) frames read back"
