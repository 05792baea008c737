# Helpers of the assembly's end-to-end tests, sourced after lib.sh.

# Numbered BMPs of testsrc frames, each unlike the others even when small (testsrc2 hardly
# moves at small sizes): make_bmps PATTERN COUNT SIZE PIX_FMT [FIRST_NUMBER]
make_bmps() {
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc=size=$3:rate=30" -frames:v "$2" -pix_fmt "$4" \
    -start_number "${5:-0}" "$1" || fail "ffmpeg could not make $1"
}

# The md5 of each frame that ffmpeg decodes from a file, as PIX_FMT: frame_md5s FILE PIX_FMT
frame_md5s() {
  ffmpeg -nostdin -loglevel error -i "$1" -f framemd5 -pix_fmt "$2" - | grep -v '^#' | awk -F', *' '{print $6}'
}

# check_avi WHAT AVI WIDTH HEIGHT PIX_FMT RATE FRAMES: an uncompressed AVI of that picture, rate and length.
check_avi() {
  check_eq "$1 stream" "rawvideo,$3,$4,$5,$6" "$(ffprobe -v error -select_streams v:0 \
    -show_entries stream=codec_name,width,height,pix_fmt,r_frame_rate -of csv=p=0 "$2")"
  check_eq "$1 frames" "$7" "$(count_frames "$2")"
}

# check_frames WHAT AVI PIX_FMT IMAGE...: frame k of the AVI, decoded by ffmpeg, has the pixels of
# the k-th image (ffmpeg shows both right side up).
check_frames() {
  local what=$1 avi=$2 format=$3 image expected=""
  shift 3
  for image in "$@"; do expected+="$(frame_md5s "$image" "$format")"$'\n'; done
  check_eq "$what frames" "${expected%$'\n'}" "$(frame_md5s "$avi" "$format")"
}

# check_failed WHAT LINE AVI: the last run printed LINE, failed, and left no AVI.
check_failed() {
  [[ "$OUT" == *"$2"* ]] || fail "$1: expected the line '$2', got '$OUT'"
  [ "$STATUS" -ne 0 ] || fail "$1: the run did not fail"
  [ ! -e "$3" ] || fail "$1: $3 was left behind"
}

# A sequence slow enough to be interrupted, in FOLDER: a small first image,
# s000.bmp, then 100 names for one large picture, each scaled down to the
# first one's size: make_slow_sequence FOLDER
make_slow_sequence() {
  mkdir "$1"
  make_bmps "$1/s%03d.bmp" 1 64x48 bgr24
  make_bmps "$1.large.bmp" 1 4000x3000 bgr24
  for n in $(seq 1 100); do ln "$1.large.bmp" "$(printf "$1/s%03d.bmp" "$n")"; done
}

# Assembles FOLDER (made by make_slow_sequence) into OUTPUT, interrupts the
# run at its first progress line, and checks that it ended by SIGINT and
# said how many of the 101 frames it kept, which it leaves in $KEPT:
# interrupt_slow_assembly FOLDER OUTPUT [OPTIONS...]
interrupt_slow_assembly() {
  local folder=$1 output=$2
  shift 2
  start_kadro log "$@" "$folder/s*.bmp" "$output"
  wait_for "a progress line" grep -q '% finished' log
  kill -INT "$PID"
  finish_kadro log
  check_eq "status of an interrupted $output" "$INTERRUPTED" "$STATUS"
  KEPT=$(tail -1 log | sed -n "s/^Interrupted: $output kept with \([0-9]*\) frames\{0,1\}\.\r$/\1/p")
  [ -n "$KEPT" ] && [ "$KEPT" -lt 101 ] || fail "the last line of an interrupted $output: $(tail -1 log)"
}
