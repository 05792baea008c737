# A video stored turned, with a display matrix in its stream as phones
# write it, is extracted upright: its frames equal the ffmpeg command line's
# own BMPs of them (which it turns by default) byte for byte, for quarter
# and half turns, mirrorings, a format whose chroma can't be turned as it
# is, and no matrix at all.
source "$(dirname "$0")/lib.sh"

# be32 N: N as four bytes, most significant first, escaped for printf.
be32() {
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((($1 >> 24) & 255)) $((($1 >> 16) & 255)) $((($1 >> 8) & 255)) $(($1 & 255))
}
# set_matrix FILE A B C D: the display matrix of the only track of an MP4 that
# ffmpeg wrote (a version 0 tkhd box, the matrix 44 bytes after its name):
# A B / C D in 16.16 fixed point, no translation.
set_matrix() {
  local at
  at=$(grep -obUa tkhd "$1" | tail -1 | cut -d: -f1)
  [ -n "$at" ] || fail "$1 has no track header"
  printf "$(be32 "$2")$(be32 "$3")$(be32 0)$(be32 "$4")$(be32 "$5")$(be32 0)$(be32 0)$(be32 0)$(be32 1073741824)" |
    dd of="$1" bs=1 seek=$((at + 44)) conv=notrunc status=none
}

make_clip base.mp4 -f lavfi -i testsrc2=size=642x360:rate=30:duration=0.1 -c:v libx264 -pix_fmt yuv420p
make_clip base422.mp4 -f lavfi -i testsrc2=size=98x54:rate=30:duration=0.1 -c:v libx264 -pix_fmt yuv422p

# name source rotateDEGREES|matrix expected-rotation expected-size
cases=(
  "none base.mp4 - - 642,360"
  "r90 base.mp4 rotate90 90 360,642"
  "r180 base.mp4 rotate180 -180 642,360"
  "r270 base.mp4 rotate270 -90 360,642"
  "hflip base.mp4 -65536:0:0:65536 -180 642,360"
  "vflip base.mp4 65536:0:0:-65536 0 642,360"
  "transposed base.mp4 0:65536:65536:0 -90 360,642"
  "antitransposed base.mp4 0:-65536:-65536:0 90 360,642"
  "r90_422 base422.mp4 rotate90 90 54,98"
)
for line in "${cases[@]}"; do
  read -r name source turn rotation size <<<"$line"
  clip="$name.mp4"
  case $turn in
    -) cp "$source" "$clip" ;;
    rotate*) turn_clip "$clip" "$source" "${turn#rotate}" ;;
    *) cp "$source" "$clip" && set_matrix "$clip" ${turn//:/ } ;;
  esac
  shown=$(ffprobe -v error -select_streams v:0 -show_entries stream_side_data=rotation -of csv=p=0 "$clip" | awk NF)
  check_eq "$name display rotation" "$rotation" "${shown:--}"
  mkdir "kadro_$name" "ffmpeg_$name"
  run_kadro "$clip" "kadro_$name/f%02d.bmp"
  check_eq "$name status" 0 "$STATUS"
  ffmpeg -nostdin -loglevel error -i "$clip" -start_number 0 "ffmpeg_$name/f%02d.bmp"
  check_eq "$name files" "$(cd "ffmpeg_$name" && ls)" "$(cd "kadro_$name" && ls)"
  check_eq "$name size" "$size" "$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "kadro_$name/f00.bmp")"
  for ours in "kadro_$name"/*.bmp; do
    cmp -s <(tail -c +55 "$ours") <(tail -c +55 "ffmpeg_$name/${ours##*/}") || fail "$ours: pixels differ from ffmpeg's"
  done
done
