# -size WxH: extracted frames equal the ffmpeg command line's -vf scale=W:H
# (bicubic) byte for byte, upright first, 16-bit where the source is deeper,
# a side of 0 following the display aspect (an anamorphic clip's included);
# an assembled video is that size, its frames ffmpeg's scale of the
# images, an image of another aspect fitted inside on black as ffmpeg's
# force_original_aspect_ratio=decrease and pad place it. Sizes that can't be
# used are refused before anything is done.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

# same_pixels WHAT OURS THEIRS: the two pictures decode to the same RGB
# (rgb48 keeps 16 bits).
same_pixels() {
  local format=${4:-rgb24}
  cmp -s <(ffmpeg -nostdin -loglevel error -i "$2" -f rawvideo -pix_fmt "$format" -) \
    <(ffmpeg -nostdin -loglevel error -i "$3" -f rawvideo -pix_fmt "$format" -) || fail "$1: pixels differ from ffmpeg's"
}

# extract WHAT CLIP SIZE PATTERN SCALE SHOWN [PIX_FMT]: kadro -size SIZE
# writes frames of SHOWN (w,h) equal to ffmpeg's -vf scale=SCALE.
extract() {
  local what=$1 clip=$2 size=$3 pattern=$4 scale=$5 shown=$6 format=${7:-rgb24} ours
  mkdir "kadro_$what" "ffmpeg_$what"
  run_kadro -size "$size" "$clip" "kadro_$what/$pattern"
  check_eq "$what status" 0 "$STATUS"
  ffmpeg -nostdin -loglevel error -i "$clip" -vf "scale=$scale" -start_number 0 "ffmpeg_$what/$pattern"
  check_eq "$what files" "$(cd "ffmpeg_$what" && ls)" "$(cd "kadro_$what" && ls)"
  for ours in "kadro_$what"/*; do
    check_eq "$ours size" "$shown" "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$ours")"
    same_pixels "$ours" "$ours" "ffmpeg_$what/${ours##*/}" "$format"
  done
}

make_clip clip.mp4 -f lavfi -i testsrc2=size=320x240:rate=30:duration=0.2 -c:v libx264 -pix_fmt yuv420p
turn_clip turned.mp4 clip.mp4 90
make_clip deep.mkv -f lavfi -i testsrc2=size=320x240:rate=30:duration=0.1 -c:v ffv1 -pix_fmt yuv420p10le
# PAL DVD at 16:9: 720 x 576 pixels shown at 1024 x 576.
make_clip anamorphic.mp4 -f lavfi -i testsrc2=size=720x576:rate=25:duration=0.12 -vf setsar=64/45 \
  -c:v libx264 -pix_fmt yuv420p
check_eq "anamorphic aspect" "64:45,16:9" \
  "$(ffprobe -v error -show_entries stream=sample_aspect_ratio,display_aspect_ratio -of csv=p=0 anamorphic.mp4)"

extract both clip.mp4 160x90 'f%02d.bmp' 160:90 160,90
extract width clip.mp4 200x0 'f%02d.bmp' 200:150 200,150
extract height clip.mp4 0x101 'f%02d.png' 135:101 135,101
extract larger clip.mp4 641x0 'f%02d.bmp' 641:481 641,481
# Turned upright first: the 240 x 320 picture shown is what is scaled.
extract turned turned.mp4 0x160 'f%02d.bmp' 120:160 120,160
extract deep deep.mkv 0x120 'f%02d.png' 160:120 160,120 rgb48le
check_eq "deep depth" rgb48be "$(ffprobe -v error -show_entries stream=pix_fmt -of csv=p=0 kadro_deep/f00.png)"
extract anamorphic anamorphic.mp4 0x576 'f%02d.png' 1024:576 1024,576
extract anamorphic_width anamorphic.mp4 512x0 'f%02d.bmp' 512:288 512,288

# Assembly: landscape images and a portrait one in the middle.
make_bmps 'img%d.png' 3 320x240 rgb24
make_bmps 'portrait.png' 1 240x320 rgb24
mv img2.png img3.png
mv portrait.png img2.png
run_kadro -size 160x0 'img%d.png' out.mkv
check_eq "assembly status" 0 "$STATUS"
check_eq "assembly size" "160,120" "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 out.mkv)"
check_eq "assembly frames" \
  "$(ffmpeg -nostdin -loglevel error -i 'img%d.png' \
    -vf 'scale=160:120:force_original_aspect_ratio=decrease,pad=160:120:(ow-iw)/2:(oh-ih)/2' \
    -f framemd5 -pix_fmt rgb24 - | grep -v '^#' | awk -F', *' '{print $6}')" \
  "$(frame_md5s out.mkv rgb24)"
# Without -size the first image's size stays, and the portrait is fitted
# the same way instead of squeezed.
run_kadro 'img%d.png' same.mkv
check_eq "first image's size" "320,240" "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 same.mkv)"
check_eq "fitted at its own size" \
  "$(ffmpeg -nostdin -loglevel error -i 'img%d.png' \
    -vf 'scale=320:240:force_original_aspect_ratio=decrease,pad=320:240:(ow-iw)/2:(oh-ih)/2' \
    -f framemd5 -pix_fmt rgb24 - | grep -v '^#' | awk -F', *' '{print $6}')" \
  "$(frame_md5s same.mkv rgb24)"
# An odd size for H.264 is padded to even as it always was.
run_kadro -size 101x0 'img%d.png' odd.mp4
check_eq "odd mp4 status" 0 "$STATUS"
check_eq "odd mp4 size" "102,76" "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 odd.mp4)"

# Refused before any work: one reason line, status 1, nothing written.
mkdir refused
for size in 0x0 -5x10 10x-5 abcx10 10x 10 x10 16385x10 10x16385 10x10x 1e3x10 ' 10x10'; do
  run_kadro -size "$size" clip.mp4 'refused/f%02d.bmp'
  check_eq "-size '$size' status" 1 "$STATUS"
  check_eq "-size '$size' lines" 1 "$(wc -l <<<"$OUT")"
  [[ "$OUT" == "The size $size "* ]] || fail "-size '$size': expected a line about the size, got '$OUT'"
  run_kadro -size "$size" 'img%d.png' refused/out.mkv
  check_eq "-size '$size' assembly status" 1 "$STATUS"
done
check_eq "refused files" "" "$(ls refused)"
# A side taken from the aspect that comes above 16384 is refused by the job.
run_kadro -size 0x16384 anamorphic.mp4 'refused/f%02d.bmp'
check_eq "aspect above the largest" \
  "The size 0x16384 is 29127x16384 at the picture's aspect, above 16384 pixels on a side." "$(printf '%s' "$OUT" | tr -d '\r' | tail -1)"
check_eq "aspect above the largest status" 1 "$STATUS"
check_eq "refused files" "" "$(ls refused)"
# A later -size overrides an earlier one, a refused one included.
run_kadro -size 0x0 -size 80x60 clip.mp4 'refused/f%02d.bmp'
check_eq "later size status" 0 "$STATUS"
check_eq "later size" "80,60" "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 refused/f00.bmp)"
