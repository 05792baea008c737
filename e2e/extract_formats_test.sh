# The frame files take the format that the pattern's extension names: the
# same frames, names, lines and statuses for every format; lossless formats
# hold exactly the BMP's pixels (read back by PIL), JPEG matches the ffmpeg
# command line's -q:v 2 in quality at no more than 1.1x its size, WebP
# reaches 38 dB; a source of 10 bits gives 16-bit PNG and TIFF equal to
# ffmpeg's own conversion; a picture format Kadro doesn't write is refused
# before anything is written.
source "$(dirname "$0")/lib.sh"

PYTHON=/usr/bin/python3
make_clip clip.mp4 -f lavfi -i testsrc2=size=642x362:rate=30:duration=0.3 -c:v libx264 -pix_fmt yuv420p
# Stored turned, as phones write it: every format is written upright.
turn_clip turned.mp4 clip.mp4 90
make_clip clip10.mp4 -f lavfi -i testsrc2=size=130x74:rate=30:duration=0.1 -c:v libx264 -pix_fmt yuv420p10le

# lines CLIP PATTERN: the run's lines but the progress ones, with the
# pattern's extension taken out, and its status.
lines() {
  run_kadro -range 2 7 -framerate 15 "$1" "$2"
  printed | sed "s|${2%/*}/[^ ]*|NAME|g"
  echo "status $STATUS"
}

for clip in clip.mp4 turned.mp4; do
  mkdir "bmp_$clip"
  expected=$(lines "$clip" "bmp_$clip/f%02d.bmp")
  names=$(cd "bmp_$clip" && ls | sed 's/\.bmp$//')
  check_eq "$clip frames" "$(printf 'f02\nf04\nf06')" "$names"
  # extension folder PIL-format mode lossless
  for entry in "dib bmp BMP" "frame bmp BMP" "none bmp BMP" "png png PNG" "PNG png PNG" "tif tif TIFF" "tiff tif TIFF" \
    "jpg jpg JPEG" "JPEG jpg JPEG" "webp webp WEBP" "tga tga TGA" "ppm ppm PPM"; do
    read -r extension kind format <<<"$entry"
    folder="${extension}_$clip"
    mkdir "$folder"
    if [ "$extension" = none ]; then pattern="$folder/f%02d"; else pattern="$folder/f%02d.$extension"; fi
    check_eq "$clip .$extension lines" "$expected" "$(lines "$clip" "$pattern")"
    check_eq "$clip .$extension names" "$names" "$(cd "$folder" && ls | sed 's/\..*$//')"
    for name in $names; do
      file=$(ls "$folder/$name"*)
      if [ "$kind" = bmp ]; then
        cmp -s "$file" "bmp_$clip/$name.bmp" || fail "$file differs from the BMP"
      else
        echo "$file bmp_$clip/$name.bmp $format $kind" >>read_back
      fi
    done
  done
done

# Every file read back by PIL at once: format, size, mode, and for the
# lossless formats the BMP's pixels.
read_back='
import sys
from PIL import Image
for line in sys.stdin:
    path, bmp, format, kind = line.split()
    picture, reference = Image.open(path), Image.open(bmp)
    assert picture.format == format, (path, picture.format)
    assert picture.size == reference.size, (path, picture.size, reference.size)
    assert picture.mode == "RGB", (path, picture.mode)
    if kind in ("png", "tif", "tga", "ppm"):
        assert picture.tobytes() == reference.convert("RGB").tobytes(), (path, "pixels differ from the BMP")
'
$PYTHON -c "$read_back" <read_back || fail "read back wrong"

# Lossy formats against the exact frames, over the frames of each clip:
# JPEG beside ffmpeg's -q:v 2, WebP at 38 dB at least.
psnr() {
  ffmpeg -nostdin -pattern_type glob -i "$1" -pattern_type glob -i "$2" \
    -lavfi "[0]format=rgb24[a];[1]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p'
}
for clip in clip.mp4 turned.mp4; do
  mkdir "ffmpeg_$clip"
  ffmpeg -nostdin -loglevel error -i "$clip" -vf "select=between(n\,2\,6)*not(mod(n\,2))" -vsync passthrough -q:v 2 \
    "ffmpeg_$clip/f%02d.jpg"
  check_eq "$clip ffmpeg's JPEGs" 3 "$(ls "ffmpeg_$clip" | wc -l)"
  ours=$(psnr "jpg_$clip/*.jpg" "bmp_$clip/*.bmp")
  theirs=$(psnr "ffmpeg_$clip/*.jpg" "bmp_$clip/*.bmp")
  awk -v a="$ours" -v b="$theirs" 'BEGIN { exit !(a != "" && a + 0.005 >= b) }' ||
    fail "$clip JPEG: PSNR $ours dB, below ffmpeg's $theirs dB"
  size=$(cat "jpg_$clip"/* | wc -c)
  limit=$(($(cat "ffmpeg_$clip"/* | wc -c) * 11 / 10))
  [ "$size" -le "$limit" ] || fail "$clip JPEG: $size bytes, more than 1.1x ffmpeg's"
  webp=$(psnr "webp_$clip/*.webp" "bmp_$clip/*.bmp")
  awk -v a="$webp" 'BEGIN { exit !(a != "" && a >= 38) }' || fail "$clip WebP: PSNR $webp dB, below 38"
done

# 10 bits: 16-bit PNG and TIFF, each equal to ffmpeg's rgb48 of the frame;
# the 8-bit formats still read back.
mkdir ffmpeg10
ffmpeg -nostdin -loglevel error -i clip10.mp4 -start_number 0 -pix_fmt rgb48le -f image2 -c:v rawvideo "ffmpeg10/f%02d.raw"
for entry in "png rgb48be" "tif rgb48le" "bmp bgr24" "jpg yuvj420p" "ppm rgb24"; do
  read -r extension pixels <<<"$entry"
  mkdir "deep_$extension"
  run_kadro clip10.mp4 "deep_$extension/f%02d.$extension"
  check_eq "10-bit .$extension status" 0 "$STATUS"
  check_eq "10-bit .$extension files" 3 "$(ls "deep_$extension" | wc -l)"
  for file in "deep_$extension"/*; do
    check_eq "$file pixels" "$pixels" "$(ffprobe -v error -show_entries stream=pix_fmt -of csv=p=0 "$file")"
    echo "$file" >>deep_files
    [ "$extension" = png ] || [ "$extension" = tif ] || continue
    name=${file##*/}
    cmp -s <(ffmpeg -nostdin -loglevel error -i "$file" -f rawvideo -pix_fmt rgb48le -) "ffmpeg10/${name%.*}.raw" ||
      fail "$file: differs from ffmpeg's rgb48 conversion"
  done
done

$PYTHON -c '
import sys
from PIL import Image
for path in sys.stdin.read().split():
    assert Image.open(path).size == (130, 74), path
' <deep_files || fail "PIL reads no 130x74 picture"

# Frames that damage in the middle of a clip lost are not written in any
# format, with the same lines and status as for BMP.
make_clip whole.mp4 -f lavfi -i testsrc2=size=320x240:rate=30:duration=3 -c:v libx264 -g 50 -pix_fmt yuv420p \
  -movflags +faststart
make_noise noise.raw 16384
cp whole.mp4 damaged.mp4
dd if=noise.raw of=damaged.mp4 bs=1 seek=$(($(stat -c %s damaged.mp4) / 2)) conv=notrunc status=none
for extension in bmp png jpg; do
  mkdir "damaged_$extension"
  run_kadro damaged.mp4 "damaged_$extension/f%03d.$extension"
  printed | sed "s|damaged_$extension/f\([0-9]*\)\.$extension|f\1|g" >"damaged_$extension.lines"
  echo "status $STATUS" >>"damaged_$extension.lines"
  (cd "damaged_$extension" && ls | sed 's/\..*$//') >"damaged_$extension.names"
done
grep -q "Frame files not written" damaged_bmp.lines || fail "the damage lost no frame: $(cat damaged_bmp.lines)"
for extension in png jpg; do
  cmp -s damaged_bmp.lines "damaged_$extension.lines" || fail "damaged .$extension lines: $(cat "damaged_$extension.lines")"
  cmp -s damaged_bmp.names "damaged_$extension.names" || fail "damaged .$extension: other frames written than as BMP"
done

# Refused before any work: one line, status 1, nothing written.
for extension in gif AVIF jxl; do
  mkdir "refused_$extension"
  run_kadro clip.mp4 "refused_$extension/f%02d.$extension"
  check_eq ".$extension status" 1 "$STATUS"
  check_eq ".$extension line" "Kadro doesn't write .$extension files; it writes frames as BMP (.bmp, .dib), PNG (.png), TIFF (.tif, .tiff), JPEG (.jpg, .jpeg), WebP (.webp), TGA (.tga) or PPM (.ppm)." \
    "$(echo "$OUT" | tr -d '\r')"
  check_eq ".$extension files" "" "$(ls -A "refused_$extension")"
done
# Only the last component's extension counts.
mkdir -p "dir.gif" && run_kadro -range 0 1 clip.mp4 'dir.gif/f%02d'
check_eq "folder with an extension" "0 f00" "$STATUS $(ls dir.gif)"
echo PASS
