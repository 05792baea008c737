#!/usr/bin/env bash
# Assembly of phone photos: PHOTOS (300) JPEGs of 4000x3000 into H.264 in
# MP4, Kadro against the ffmpeg command line's image2 input doing the same.
# The photos are made here: testsrc2 with moving grain, as a phone's JPEG
# of about 2 MB, stored as the phone's sensor sees them, 4000x3000, and
# tagged to be turned a quarter right (orientation 6), as a phone held
# upright tags them. Kadro turns them upright; ffmpeg 5.1's command line
# reads no orientation of an image2 input and encodes them as stored: the
# same number of pixels, each photo like the one before.
# Usage: photos_bench.sh path/to/kadro   (PHOTOS=n photos, ROUNDS=n rounds, 3 by default)
set -euo pipefail
KADRO=$(realpath "${1:?usage: $0 path/to/kadro}")
source "$(dirname "$0")/lib.sh"
photos=${PHOTOS:-300}

DIR="$(realpath "$(dirname "$0")/..")/build/bench-photos"
rm -rf "$DIR"
mkdir -p "$DIR/in" "$DIR/made"
trap 'rm -rf "$DIR"' EXIT
cd "$DIR"

# Upright pictures of 3000x4000, stored turned a quarter left.
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=3000x4000:rate=24" -frames:v "$photos" \
  -vf "noise=alls=8:allf=t+u,transpose=cclock" -q:v 2 made/%04d.jpg
# An Exif segment right after the start of the picture: a little-endian
# TIFF header and one entry, the orientation (tag 0x112, a short, 6).
for made in made/*.jpg; do
  {
    head -c 2 "$made"
    printf '\xff\xe1\x00\x22Exif\x00\x00II*\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00'
    tail -c +3 "$made"
  } >"in/img${made#made/}"
done
rm -rf made
echo "photos: $photos of $(du -sh in | cut -f1) in all"

out=$(ROUNDS=${ROUNDS:-3} compare \
  "assembly: $photos photos of 4000x3000 (turned by their tag) to H.264 in MP4" \
  "rm -f kadro.mp4 ffmpeg.mp4; sync" \
  kadro "'$KADRO' -framerate 24 'in/img*.jpg' kadro.mp4" \
  ffmpeg "ffmpeg -nostdin -loglevel error -y -framerate 24 -i in/img%04d.jpg -c:v libx264 -crf 18 -preset medium \
    -pix_fmt yuv420p ffmpeg.mp4")
printf '%s\n' "$out"
goal "$out" ffmpeg 0.8
