#!/usr/bin/env bash
# Quality of the lossy picture formats beside the ffmpeg command line at the
# settings Kadro matches: PSNR against the exact frames (Kadro's BMPs of
# them) and total size, for JPEG (ffmpeg -q:v 2) and WebP (-quality 90),
# and the total size of PNG (ffmpeg's defaults), over 50 frames at 720p
# and 1080p; then at -quality 75, WebP beside ffmpeg's libwebp at that
# quality and JPEG beside PIL's save(quality=75) of the exact frames; last,
# JPEG at -quality 10 to 95 beside PIL's save(quality=Q) of the exact frame,
# on one frame of a test pattern, a fractal and a noisy picture.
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

echo "== JPEG at -quality Q beside PIL's save(quality=Q) of the exact frame (640x480)"
rm -rf "$WORK" && mkdir -p "$WORK"
qualities="10 30 50 75 90 95"
for entry in "pattern testsrc2=size=640x480:rate=30" "fractal mandelbrot=size=640x480:rate=30" \
  "noisy testsrc2=size=640x480:rate=30,hue=s=0.4,eq=contrast=0.8,noise=alls=12:allf=t"; do
  read -r name source <<<"$entry"
  ffmpeg -nostdin -loglevel error -f lavfi -i "$source" -frames:v 1 -c:v libx264 -pix_fmt yuv420p "$WORK/$name.mkv"
  "$KADRO" "$WORK/$name.mkv" "$WORK/${name}_exact%d.png" >/dev/null
  for quality in $qualities; do
    "$KADRO" -quality "$quality" "$WORK/$name.mkv" "$WORK/${name}_q${quality}_%d.jpg" >/dev/null
  done
  # shellcheck disable=SC2086
  /usr/bin/python3 - "$WORK" "$name" $qualities <<'EOF'
import io, math, sys
from PIL import Image, ImageChops

work, name, qualities = sys.argv[1], sys.argv[2], [int(q) for q in sys.argv[3:]]
exact = Image.open(f"{work}/{name}_exact0.png").convert("RGB")

def psnr(data):
    difference = ImageChops.difference(exact, Image.open(io.BytesIO(data)).convert("RGB")).histogram()
    squares = sum(count * (i % 256) ** 2 for i, count in enumerate(difference))
    return 10 * math.log10(255 * 255 * exact.size[0] * exact.size[1] * 3 / squares)

for quality in qualities:
    ours = open(f"{work}/{name}_q{quality}_0.jpg", "rb").read()
    theirs = io.BytesIO()
    exact.save(theirs, format="JPEG", quality=quality)
    theirs = theirs.getvalue()
    print(f"  {name:8} Q{quality:3}  kadro {len(ours):7d} bytes {psnr(ours):6.2f} dB  PIL {len(theirs):7d} bytes"
          f" {psnr(theirs):6.2f} dB  size kadro/PIL {len(ours) / len(theirs):.3f}  PSNR {psnr(ours) - psnr(theirs):+.2f} dB")
EOF
done
