# -quality Q: a JPEG frame is on libjpeg's scale, as PIL writes it: the same
# quantisers as PIL's save(quality=Q) of the same frame, a file within 15%
# of its size at a PSNR at most 1 dB below it, on a test pattern, a fractal
# and a noisy frame; a WebP frame is libwebp's
# at that quality, its default being 90. Qualities that can't be used, and
# a quality for any other format, are refused before any work.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"

PYTHON=/usr/bin/python3
# A test pattern, a fractal and a frame with fine detail, as a camera's
# video has it: noise on a picture inside the RGB gamut (on testsrc2's
# saturated bars, noise pushed out of the gamut is clipped in the exact RGB
# frame that PIL is given, which then holds a seventh less of it than the
# planes that Kadro writes).
make_clip pattern.mkv -f lavfi -i "testsrc2=size=640x480:rate=30" -frames:v 1 -c:v libx264 -pix_fmt yuv420p
make_clip fractal.mkv -f lavfi -i "mandelbrot=size=640x480:rate=30" -frames:v 1 -c:v libx264 -pix_fmt yuv420p
make_clip clip.mkv -f lavfi -i "testsrc2=size=640x480:rate=30,hue=s=0.4,eq=contrast=0.8,noise=alls=12:allf=t" \
  -frames:v 1 -c:v libx264 -pix_fmt yuv420p
qualities="10 30 50 75 90 95"
for name in pattern fractal clip; do
  run_kadro "$name.mkv" "${name}_exact%d.png"
  check_eq "$name exact frame status" 0 "$STATUS"
  for quality in $qualities; do
    run_kadro -quality "$quality" "$name.mkv" "${name}_q${quality}_%d.jpg"
    check_eq "$name JPEG $quality status" 0 "$STATUS"
  done
  # shellcheck disable=SC2086
  "$PYTHON" - "$name" $qualities <<'EOF' || fail "$name: JPEG off libjpeg's scale"
import io, math, sys
from PIL import Image, ImageChops

name, qualities = sys.argv[1], [int(q) for q in sys.argv[2:]]
exact = Image.open(f"{name}_exact0.png").convert("RGB")

def psnr(file):
    difference = ImageChops.difference(exact, Image.open(file).convert("RGB")).histogram()
    squares = sum(count * (i % 256) ** 2 for i, count in enumerate(difference))
    return 10 * math.log10(255 * 255 * exact.size[0] * exact.size[1] * 3 / squares)

ok = True
for quality in qualities:
    ours = open(f"{name}_q{quality}_0.jpg", "rb").read()
    theirs = io.BytesIO()
    exact.save(theirs, format="JPEG", quality=quality)
    theirs = theirs.getvalue()
    if Image.open(io.BytesIO(ours)).quantization != Image.open(io.BytesIO(theirs)).quantization:
        print(f"{name} quality {quality}: tables differ from PIL's", file=sys.stderr)
        ok = False
    size = len(ours) / len(theirs)
    ours_psnr, theirs_psnr = psnr(io.BytesIO(ours)), psnr(io.BytesIO(theirs))
    print(f"{name} quality {quality}: size {size:.3f} of PIL's, PSNR {ours_psnr:.2f} dB against {theirs_psnr:.2f}")
    if abs(size - 1) > 0.15 or ours_psnr < theirs_psnr - 1:
        ok = False
sys.exit(0 if ok else 1)
EOF
done

# WebP: libwebp's quality, at the method Kadro uses; 90 by default.
for quality in 40 90; do
  run_kadro -quality "$quality" clip.mkv "w${quality}_%d.webp"
  check_eq "WebP $quality status" 0 "$STATUS"
  ffmpeg -nostdin -loglevel error -i clip.mkv -c:v libwebp -quality "$quality" -compression_level 2 "ffmpeg_w$quality.webp"
  cmp -s <(ffmpeg -nostdin -loglevel error -i "w${quality}_0.webp" -f rawvideo -pix_fmt rgb24 -) \
    <(ffmpeg -nostdin -loglevel error -i "ffmpeg_w$quality.webp" -f rawvideo -pix_fmt rgb24 -) ||
    fail "WebP at quality $quality differs from libwebp's"
done
run_kadro clip.mkv 'default%d.webp'
cmp -s default0.webp w90_0.webp || fail "the default WebP is not quality 90"
[ "$(stat -c %s w40_0.webp)" -lt "$(stat -c %s w90_0.webp)" ] || fail "WebP at 40 is not smaller than at 90"

# Refused before any work: one reason line, status 1, nothing written.
mkdir refused
for quality in 0 101 -5 abc 5.5 75x ' 75' ''; do
  run_kadro -quality "$quality" clip.mkv 'refused/f%d.jpg'
  check_eq "-quality '$quality' status" 1 "$STATUS"
  check_eq "-quality '$quality' line" "The quality $quality is not a whole number from 1 to 100." "$(tr -d '\r' <<<"$OUT")"
done
for pattern in f%d.bmp f%d.png f%d.tif f%d.tga f%d.ppm f%d; do
  run_kadro -quality 80 clip.mkv "refused/$pattern"
  check_eq "-quality for $pattern status" 1 "$STATUS"
  check_eq "-quality for $pattern line" \
    "-quality applies only to frames written as JPEG or WebP, not to refused/$pattern." "$(tr -d '\r' <<<"$OUT")"
done
cp clip_exact0.png refused0.png
run_kadro -quality 80 'refused%d.png' refused/out.mp4
check_eq "-quality for a video status" 1 "$STATUS"
check_eq "-quality for a video line" \
  "-quality applies only to frames written as JPEG or WebP, not to refused/out.mp4." "$(tr -d '\r' <<<"$OUT")"
check_eq "refused files" "" "$(ls refused)"
