# Extracted frames equal the ffmpeg command line's own BMPs of the same
# frames, byte for byte, on a BT.709 clip at widths that are no multiple of
# 16 and at one that is, and are BMPs that ffmpeg reads back.
source "$(dirname "$0")/lib.sh"

for width in 642 648 640; do
  clip="bt709_$width.mp4"
  make_clip "$clip" -f lavfi -i "testsrc2=size=${width}x360:rate=30:duration=1" -c:v libx264 -pix_fmt yuv420p \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709
  check_eq "$clip matrix" bt709 "$(ffprobe -v error -select_streams v:0 -show_entries stream=color_space -of csv=p=0 "$clip")"
  mkdir "kadro$width" "ffmpeg$width"
  run_kadro "$clip" "kadro$width/f%02d.bmp"
  check_eq "$clip status" 0 "$STATUS"
  ffmpeg -nostdin -loglevel error -i "$clip" -start_number 0 "ffmpeg$width/f%02d.bmp"
  check_eq "$clip files" "$(cd "ffmpeg$width" && ls)" "$(cd "kadro$width" && ls)"
  stride=$(((width * 3 + 3) / 4 * 4))
  for ours in "kadro$width"/*.bmp; do
    theirs="ffmpeg$width/${ours##*/}"
    check_eq "$ours size" $((54 + stride * 360)) "$(stat -c %s "$ours")"
    cmp -s <(tail -c +55 "$ours") <(tail -c +55 "$theirs") || fail "$ours: pixels differ from ffmpeg's"
  done
  # An independent reader takes the headers as they are meant.
  check_eq "$clip read back" "bmp,$width,360,bgr24" \
    "$(ffprobe -v error -show_entries stream=codec_name,width,height,pix_fmt -of csv=p=0 "kadro$width/f00.bmp")"
  cmp -s <(ffmpeg -nostdin -loglevel error -i "kadro$width/f17.bmp" -f rawvideo -pix_fmt rgb24 -) \
    <(ffmpeg -nostdin -loglevel error -i "$clip" -vf "select=eq(n\,17)" -frames:v 1 -f rawvideo -pix_fmt rgb24 -) ||
    fail "$clip: frame 17 read back differs from the decoded frame"
done
