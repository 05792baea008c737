# Frame extraction on real clips: every frame the decoder gives, numbered
# from 0, in mp4, mkv and ts; the frame range; thinning to a frame rate.
source "$(dirname "$0")/lib.sh"

small=(-c:v libx264 -bf 2)

# names PREFIX FIRST STEP LAST: the file names expected, one a line
names() { seq -f "$1%04g.bmp" "$2" "$3" "$4"; }

for ext in mp4 mkv ts; do
  make_clip "clip.$ext" -f lavfi -i testsrc2=size=160x120:rate=30:duration=3 "${small[@]}"
  mkdir "$ext"
  run_kadro "clip.$ext" "$ext/f%04d.bmp"
  check_eq "$ext status" 0 "$STATUS"
  frames=$(count_frames "clip.$ext")
  check_eq "$ext frames" "$(names "$ext/f" 0 1 $((frames - 1)))" "$(ls "$ext"/*.bmp)"
  # A loaded machine may take longer than one progress interval.
  check_eq "$ext lines" $'Frame extraction from clip.'"$ext"$'.\r\nFrame extraction complete.\r' \
    "$(printed)"
done

# AVI files with B-frames as ffmpeg writes them, encoded into AVI or copied
# from MP4 or MPEG-TS: the index numbers chunks in decoding order (and
# counts the empty ones between frames in a copy, at twice the rate), the
# frames the decoder hands on last have no timestamp. Every frame is
# written, the clean one of its number, at the default rate and at any
# higher one.
# NAME|FIRST ENCODING|COPIED FROM
avi_clips=(
  "mpeg4.avi|-c:v mpeg4 -bf 2 -q:v 4|"
  "h264.avi|-c:v libx264 -bf 2 -g 15|mp4"
  "mpeg2.avi|-c:v mpeg2video -bf 2 -g 15 -q:v 4|ts"
)
for row in "${avi_clips[@]}"; do
  IFS='|' read -r name encoding copied <<<"$row"
  source=$name
  [ -z "$copied" ] || source=${name%.avi}.$copied
  # shellcheck disable=SC2086
  make_clip "$source" -f lavfi -i testsrc2=size=160x120:rate=30 -frames:v 90 $encoding
  [ -z "$copied" ] || make_clip "$name" -i "$source" -c copy
  for rate in 30 1000; do
    mkdir "$name.$rate"
    run_kadro -framerate $rate "$name" "$name.$rate/f%04d.bmp"
    check_eq "$name at $rate status" 0 "$STATUS"
    check_eq "$name at $rate files" "$(names "$name.$rate/f" 0 1 89)" "$(ls "$name.$rate"/*.bmp)"
    check_eq "$name at $rate pixels" "$(reference_md5s "$name")" "$(written_md5s "$name.$rate")"
  done
done

make_clip long.mp4 -f lavfi -i testsrc2=size=160x120:rate=30:duration=6 "${small[@]}"
mkdir range
run_kadro -range 50 150 long.mp4 'range/test%3.3d.bmp'
check_eq "range status" 0 "$STATUS"
check_eq "range files" "$(seq -f 'range/test%03g.bmp' 50 149)" "$(ls range/*.bmp)"

# At the default 30 per second a 60 fps source gives every second frame.
make_clip fast.mp4 -f lavfi -i testsrc2=size=160x120:rate=60:duration=1 "${small[@]}"
mkdir fast
run_kadro fast.mp4 'fast/f%04d.bmp'
check_eq "60 fps files" "$(names fast/f 0 2 58)" "$(ls fast/*.bmp)"

mkdir thin
run_kadro -framerate 10 clip.mp4 'thin/f%04d.bmp'
check_eq "10 per second of 30 fps" "$(names thin/f 0 3 87)" "$(ls thin/*.bmp)"
