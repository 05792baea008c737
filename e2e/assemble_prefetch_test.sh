# Photos are decoded and converted ahead of the video, several at once:
# the frames still come in the sequence's order, each its own image; a
# picture that doesn't decode in the middle fails the run with its line and
# keeps nothing of the video, whatever was loading after it; interrupted,
# the video ends with the frames so far, each its own image.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

# 40 photos, each with its own number drawn, two in three tagged to be turned (an
# Exif segment right after the start of the picture: a little-endian TIFF
# header and one entry, the orientation) and stored turned back.
# tag_orientation FILE ORIENTATION
tag_orientation() {
  {
    head -c 2 "$1"
    printf '\xff\xe1\x00\x22Exif\x00\x00II*\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00'
    printf "\\x0$2\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
    tail -c +3 "$1"
  } >"$1.tagged"
  mv "$1.tagged" "$1"
}
mkdir photos upright
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc=size=320x240:rate=30" -frames:v 40 -q:v 2 upright/p%03d.jpg
for n in $(seq 1 40); do
  name=$(printf 'p%03d.jpg' "$n")
  case $((n % 3)) in
    0) cp "upright/$name" "photos/$name" ;;
    1) ffmpeg -nostdin -loglevel error -i "upright/$name" -vf transpose=cclock -q:v 2 "photos/$name"
       tag_orientation "photos/$name" 6 ;;
    2) ffmpeg -nostdin -loglevel error -i "upright/$name" -vf hflip,vflip -q:v 2 "photos/$name"
       tag_orientation "photos/$name" 3 ;;
  esac
done

# In order, each photo upright: the frames of each photo assembled alone.
run_kadro -framerate 30 'photos/p*.jpg' all.mkv
check_eq "status of the photos" 0 "$STATUS"
expected=""
for n in $(seq 1 40); do
  run_kadro -framerate 30 "$(printf 'photos/p%03d*.jpg' "$n")" one.mkv
  expected+="$(frame_md5s one.mkv bgr24)"$'\n'
done
check_eq "frames of the photos, in order" "${expected%$'\n'}" "$(frame_md5s all.mkv bgr24)"
# Each photo its own: the frame number drawn on each makes them differ.
check_eq "different frames of the photos" 40 "$(frame_md5s all.mkv bgr24 | sort -u | wc -l)"

# The 21st can't be decoded: the line names it, as when each photo loaded
# in turn, and no video is left.
cp -r photos bad
echo "not a picture" >bad/p021.jpg
for output in bad.mkv bad.mp4 bad.avi; do
  run_kadro -framerate 30 'bad/p*.jpg' "$output"
  check_failed "a photo in the middle that doesn't decode, to $output" \
    $'FAILED in pEvent->WaitForCompletion(500, &EventCode)! hr=0x8004022f\r\nbad/p021.jpg: not a picture that decodes\r' \
    "$output"
  check_eq "lines of a photo that doesn't decode, to $output" \
    $'FAILED in pEvent->WaitForCompletion(500, &EventCode)! hr=0x8004022f\r\nbad/p021.jpg: not a picture that decodes\r' \
    "$(printed)"
done

# Interrupted while large photos load ahead: the video keeps the frames
# so far, the small first one and then the large one scaled to it, and
# as many as the run says.
mkdir slow
cp upright/p001.jpg slow/s000.jpg
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=4000x3000" -frames:v 1 -q:v 2 slow.large.jpg
tag_orientation slow.large.jpg 3
for n in $(seq 1 100); do ln slow.large.jpg "$(printf 'slow/s%03d.jpg' "$n")"; done
start_kadro log -framerate 30 'slow/s*.jpg' slow.mkv
wait_for "a progress line" grep -q '% finished' log
kill -INT "$PID"
finish_kadro log
check_eq "status of an interrupted photo assembly" "$INTERRUPTED" "$STATUS"
kept=$(tail -1 log | sed -n 's/^Interrupted: slow.mkv kept with \([0-9]*\) frames\{0,1\}\.\r$/\1/p')
[ -n "$kept" ] && [ "$kept" -lt 101 ] || fail "the last line of an interrupted photo assembly: $(tail -1 log)"
check_eq "frames of an interrupted photo assembly" "$kept" "$(count_frames slow.mkv)"
mkdir two
cp slow/s000.jpg slow/s001.jpg two
run_kadro -framerate 30 'two/s*.jpg' two.mkv
large=$(frame_md5s two.mkv bgr24 | tail -1)
check_eq "frames of an interrupted photo assembly, in order" \
  "$(frame_md5s slow/s000.jpg bgr24)$(printf "\n$large%.0s" $(seq 2 "$kept"))" "$(frame_md5s slow.mkv bgr24)"
