# Sequences of still pictures of other formats than BMP (camera photos,
# named by a wildcard) are assembled as the ffmpeg command line decodes
# them: the AVI's frames equal its bgr24 decode of the same pictures, byte
# for byte, for JPEG (full-range YUV, 4:2:0 and 4:2:2, and turned by its
# orientation tag), PNG (8 and 16 bits, with alpha), TIFF (also grey), WebP
# and TGA.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

# with_orientation IN OUT N: the JPEG IN with an Exif orientation tag N (1 to 8) after its start marker.
with_orientation() {
  { head -c 2 "$1"
    printf '\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00'
    printf "\\x0$3"'\x00\x00\x00\x00\x00\x00'
    tail -c +3 "$1"; } >"$2"
}

# name pattern width,height [ffmpeg options of the pictures]
cases=(
  "jpeg IMG_%04d.JPG 67,45 -pix_fmt yuvj420p"
  "jpeg422 p%03d.jpg 67,45 -pix_fmt yuvj422p"
  "png p%03d.png 67,45"
  "png16 p%03d.png 67,45 -pix_fmt rgb48be"
  "alpha p%03d.png 67,45 -pix_fmt rgba"
  "tiff p%03d.tif 67,45"
  "gray p%03d.tif 67,45 -pix_fmt gray"
  "webp p%03d.webp 67,45 -c:v libwebp"
  "tga p%03d.tga 67,45"
  "turned t%03d.jpg 45,67 orientation=6"
  "mirrored t%03d.jpg 67,45 orientation=2"
)
for line in "${cases[@]}"; do
  read -r name pattern size options <<<"$line"
  mkdir "$name"
  if [[ "$options" == orientation=* ]]; then
    # 6: shot holding the camera upright, stored a quarter turn back.
    make_clip "$name/raw%03d.jpg" -f lavfi -i testsrc=size=67x45:rate=30 -frames:v 3 -start_number 1
    for raw in "$name"/raw*.jpg; do with_orientation "$raw" "$name/t${raw##*/raw}" "${options#*=}"; done
    rm "$name"/raw*.jpg
  else
    # shellcheck disable=SC2086
    make_clip "$name/$pattern" -f lavfi -i testsrc=size=67x45:rate=30 -frames:v 3 $options -start_number 1
  fi
  run_kadro -framerate 24 "$name/${pattern%%%*}*${pattern##*d}" "$name.avi"
  check_eq "$name status" 0 "$STATUS"
  check_avi "$name" "$name.avi" "${size%,*}" "${size#*,}" bgr24 24/1 3
  cmp -s <(ffmpeg -nostdin -loglevel error -i "$name.avi" -f rawvideo -pix_fmt bgr24 -) \
    <(ffmpeg -nostdin -loglevel error -start_number 1 -i "$name/$pattern" -f rawvideo -pix_fmt bgr24 -) ||
    fail "$name: the AVI's frames differ from ffmpeg's decode of the pictures"
done

# A printf pattern searches the files of its own extension.
run_kadro 'png/p%03d.png' printf.avi
check_eq "printf pattern of PNGs" 0 "$STATUS"
check_avi "printf pattern of PNGs" printf.avi 67 45 bgr24 30/1 3
