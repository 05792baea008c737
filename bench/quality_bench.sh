#!/usr/bin/env bash
# Quality of the lossy picture formats beside the ffmpeg command line at the
# settings Kadro matches: PSNR against the exact frames (Kadro's BMPs of
# them) and total size, for JPEG (ffmpeg -q:v 2) and WebP (-quality 90),
# and the total size of PNG (ffmpeg's defaults), over 50 frames at 720p
# and 1080p; then at -quality 75, WebP beside ffmpeg's libwebp at that
# quality and JPEG beside PIL's save(quality=75) of the exact frames.
# Usage: quality_bench.sh path/to/kadro
source "$(dirname "$0")/lib.sh"

KADRO=$(realpath "${1:?usage: $0 path/to/kadro}")
CLIPS=$(dirname "$KADRO")/bench/clips
WORK=/dev/shm/kadro-quality.$$
trap 'rm -rf "$WORK"' EXIT

# psnr FRAMES EXACT: the average PSNR over RGB of two globs of pictures.
psnr() {
  ffmpeg -nostdin -pattern_type glob -i "$1" -pattern_type glob -i "$2" \
    -lavfi "[0]format=rgb24[a];[1]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p'
}
bytes() { cat "$@" | wc -c; }

for size in 1280x720 1920x1080; do
  clip=$CLIPS/$size.mp4
  mkdir -p "$CLIPS"
  [ -s "$clip" ] || ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=30:duration=10" \
    -c:v libx264 -pix_fmt yuv420p "$clip"
  rm -rf "$WORK" && mkdir -p "$WORK"/{exact,kadro,ffmpeg}
  "$KADRO" -range 0 50 "$clip" "$WORK/exact/f%05d.bmp" >/dev/null
  echo "== picture quality, 50 frames of $size (PSNR against the exact frames)"
  for entry in "JPEG jpg -q:v 2" "WebP webp -c:v libwebp -quality 90" "PNG png"; do
    read -r name extension settings <<<"$entry"
    rm -f "$WORK"/kadro/* "$WORK"/ffmpeg/*
    "$KADRO" -range 0 50 "$clip" "$WORK/kadro/f%05d.$extension" >/dev/null
    # shellcheck disable=SC2086
    ffmpeg -nostdin -loglevel error -i "$clip" -frames:v 50 $settings -start_number 0 "$WORK/ffmpeg/f%05d.$extension"
    ours=$(bytes "$WORK"/kadro/*) theirs=$(bytes "$WORK"/ffmpeg/*)
    printf '  %-5s kadro  PSNR %6s dB  %10d bytes\n' "$name" "$(psnr "$WORK/kadro/*.$extension" "$WORK/exact/*.bmp")" "$ours"
    printf '  %-5s ffmpeg PSNR %6s dB  %10d bytes  (%s)  size kadro/ffmpeg %.3f\n' "$name" \
      "$(psnr "$WORK/ffmpeg/*.$extension" "$WORK/exact/*.bmp")" "$theirs" "${settings:-defaults}" \
      "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {print a / b}')"
  done
  for entry in "WebP webp ffmpeg -c:v libwebp -quality 75 -compression_level 2" "JPEG jpg PIL save(quality=75)"; do
    read -r name extension peer settings <<<"$entry"
    rm -f "$WORK"/kadro/* "$WORK"/ffmpeg/*
    "$KADRO" -quality 75 -range 0 50 "$clip" "$WORK/kadro/f%05d.$extension" >/dev/null
    if [ "$peer" = ffmpeg ]; then
      # shellcheck disable=SC2086
      ffmpeg -nostdin -loglevel error -i "$clip" -frames:v 50 $settings -start_number 0 "$WORK/ffmpeg/f%05d.$extension"
    else
      /usr/bin/python3 -c 'import glob, os, sys
from PIL import Image
for exact in sorted(glob.glob(sys.argv[1] + "/*.bmp")):
    Image.open(exact).save(os.path.join(sys.argv[2], os.path.basename(exact)[:-3] + "jpg"), quality=75)' \
        "$WORK/exact" "$WORK/ffmpeg"
    fi
    ours=$(bytes "$WORK"/kadro/*) theirs=$(bytes "$WORK"/ffmpeg/*)
    printf '  %-5s kadro  PSNR %6s dB  %10d bytes  (-quality 75)\n' "$name" \
      "$(psnr "$WORK/kadro/*.$extension" "$WORK/exact/*.bmp")" "$ours"
    printf '  %-5s %-6s PSNR %6s dB  %10d bytes  (%s)  size kadro/%s %.3f\n' "$name" "$peer" \
      "$(psnr "$WORK/ffmpeg/*.$extension" "$WORK/exact/*.bmp")" "$theirs" "$settings" "$peer" \
      "$(awk -v a="$ours" -v b="$theirs" 'BEGIN {print a / b}')"
  done
done
