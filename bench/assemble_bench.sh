#!/usr/bin/env bash
# Assembly: 300 BMPs of 1280x720x24 into an uncompressed AVI, Kadro against
# the ffmpeg command line and against the floor (cat of the same bytes into
# one file), all on the build's file system; then into an MP4 (H.264 CRF 18,
# yuv420p) and a lossless MKV (FFV1) against ffmpeg's command line making
# the same, with the sizes of both; then Kadro's peak memory for 3000 frames
# against 300 (an AVI past 4 GiB, with its OpenDML index; the MP4; the MKV).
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

# Encoding takes seconds a run: fewer rounds unless asked otherwise.
encode_rounds=${ENCODE_ROUNDS:-3}
ROUNDS=$encode_rounds compare "assembly: 300 BMPs of 1280x720x24 to H.264 in MP4" "sync" \
  kadro "'$KADRO' -framerate 30 'in/*.bmp' out.mp4" \
  ffmpeg "ffmpeg -nostdin -loglevel error -y -framerate 30 -i in/%05d.bmp -c:v libx264 -crf 18 -pix_fmt yuv420p ffmpeg.mp4"
echo "  sizes: kadro $(stat -c %s out.mp4) bytes, ffmpeg $(stat -c %s ffmpeg.mp4) bytes," \
  "ratio $(awk -v a="$(stat -c %s out.mp4)" -v b="$(stat -c %s ffmpeg.mp4)" 'BEGIN {printf "%.3f", a / b}')"
ROUNDS=$encode_rounds compare "assembly: 300 BMPs of 1280x720x24 to lossless FFV1 in MKV" "sync" \
  kadro "'$KADRO' -framerate 30 'in/*.bmp' out.mkv" \
  ffmpeg "ffmpeg -nostdin -loglevel error -y -framerate 30 -i in/%05d.bmp -c:v ffv1 ffmpeg.mkv"
echo "  sizes: kadro $(stat -c %s out.mkv) bytes, ffmpeg $(stat -c %s ffmpeg.mkv) bytes"

# 3000 names for the same 300 pictures: ten links to each.
for ((n = 0; n < 3000; n++)); do
  ln "$(printf 'in/%05d.bmp' $((n % 300 + 1)))" "$(printf 'many/%05d.bmp' "$n")"
done
ROUNDS=1 compare "assembly memory: 300 frames against 3000" "rm -f out.avi; sync" \
  "kadro 300 frames" "'$KADRO' -framerate 30 'in/*.bmp' out.avi" \
  "kadro 3000 frames" "'$KADRO' -framerate 30 'many/*.bmp' out.avi"
echo "  3000-frame AVI: $(stat -c %s out.avi) bytes, $(ffprobe -v error -count_packets -show_entries \
  stream=nb_read_packets -of csv=p=0 out.avi) frames read back"
for video in mp4 mkv; do
  ROUNDS=1 compare "assembly memory, $video: 300 frames against 3000" "rm -f out.$video; sync" \
    "kadro 300 frames" "'$KADRO' -framerate 30 'in/*.bmp' out.$video" \
    "kadro 3000 frames" "'$KADRO' -framerate 30 'many/*.bmp' out.$video"
done
