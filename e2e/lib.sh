# Shared by the end-to-end tests: each test script sources this file and
# gets the program under test as $KADRO, the same program reaching ranges of
# frames by decoding from the start as $KADRO_FROM_START, a scratch folder
# as $WORK, and small helpers. A failed check ends the script with a message.
set -euo pipefail

KADRO=$(realpath "${1:?usage: $0 path/to/kadro path/to/kadro_from_start}")
KADRO_FROM_START=$(realpath "${2:-$1}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kadro-e2e.XXXXXX")
# A kadro that start_kadro left running is ended with the test.
trap '[ -z "${PID:-}" ] || kill -9 "$PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
cd "$WORK"

# The status of a run that SIGINT ended: 128 + 2. Under wine, where SIGINT
# comes to the program as Ctrl-C, it is the one Windows reports,
# STATUS_CONTROL_C_EXIT (0xC000013A), of which a shell sees the low byte.
if [ -n "${KADRO_WINDOWS:-}" ]; then INTERRUPTED=$((0xC000013A & 0xFF)); else INTERRUPTED=130; fi

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check_eq WHAT EXPECTED ACTUAL
check_eq() {
  [ "$2" == "$3" ] || fail "$1: expected '$2', got '$3'"
}

# The BMP files in a folder whose size is not what their header says.
torn_bmps() {
  local file
  for file in "$1"/*.bmp; do
    [ -e "$file" ] || continue
    [ "$(stat -c %s "$file")" == "$(od -An -tu4 -j2 -N4 "$file" | xargs)" ] || echo "$file"
  done
}

# Makes a test clip with the ffmpeg command line: make_clip OUT [ffmpeg options...]
# The encoders run 16 threads whatever the machine: their bytes change with
# their threads, which would follow the machine's cores, and the damage
# that tests place in a clip (placed with 16) must hit the same bytes on
# every machine.
make_clip() {
  local out=$1
  shift
  ffmpeg -nostdin -loglevel error -y "$@" -threads 16 "$out" || fail "ffmpeg could not make $out"
}

# Writes BYTES bytes of noise to FILE, the same on every machine (ffmpeg's
# own random sources change between its versions), a hash chain from a
# fixed seed; the damage that tests make with it was placed with these
# bytes: make_noise FILE BYTES
make_noise() {
  /usr/bin/python3 -c 'import hashlib, sys
size = int(sys.argv[2])
blocks = (hashlib.sha256(b"a" + i.to_bytes(4, "little")).digest() for i in range((size + 31) // 32))
with open(sys.argv[1], "wb") as out:
    out.write(b"".join(blocks)[:size])
' "$1" "$2" || fail "could not write $1"
}

# Copies the video SOURCE to OUT as phones store a turned one, with a
# display rotation of DEGREES in its stream (ffprobe's sign): ffmpeg 6 and
# later say it with an input option, and ignore the rotate tag that
# earlier ones take. turn_clip OUT SOURCE DEGREES
turn_clip() {
  # grep reads all of the help: ffmpeg must not meet a closed pipe.
  if ffmpeg -hide_banner -h long 2>/dev/null | grep -e -display_rotation >/dev/null; then
    make_clip "$1" -display_rotation "$3" -i "$2" -c copy
  else
    make_clip "$1" -i "$2" -c copy -metadata:s:v:0 rotate="$3"
  fi
}

# Runs kadro with a time limit, keeping its standard output in $OUT and its
# exit status in $STATUS; never fails by itself.
run_kadro() { run_kadro_as "$KADRO" "$@"; }
# The same for another build of it: run_kadro_as PROGRAM ARGS...
run_kadro_as() {
  local program=$1
  shift
  set +e
  OUT=$(timeout 120 "$program" "$@")
  STATUS=$?
  set -e
  [ "$STATUS" -ne 124 ] || fail "${program##*/} $* did not finish in 120 s"
}

# What the last run printed but its progress lines, which a run slowed
# by a loaded machine prints more of.
printed() { grep -v '^[0-9]*% finished$' <<<"$OUT" || true; }

# The number of frames ffprobe decodes from a file's first video stream
# (a transport stream lists its streams again under its programs).
count_frames() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1" |
    awk 'NF && !seen++'
}

# The presentation times of a file's first video stream as ffprobe gives
# them (pts_time, "N/A" where there is none), one a line, in frame order.
frame_times() {
  ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 "$1" | awk NF
}

# The numbers of the frames that -framerate RATE keeps, from ffprobe's frame
# times: slot(t) = floor((t - first + margin) * rate), the margin the
# smaller of 5 ms and a quarter slot; a frame is kept when its slot is above
# the last kept one's: kept_frames FILE RATE
kept_frames() {
  frame_times "$1" | awk -v rate="$2" '
    function floor(x) { return x == int(x) || x > 0 ? int(x) : int(x) - 1 }
    BEGIN { margin = 0.25 / rate < 0.005 ? 0.25 / rate : 0.005 }
    NR == 1 { first = $1 }
    { slot = floor(($1 - first + margin) * rate) }
    NR == 1 || slot > last { print NR - 1; last = slot }'
}

# Runs kadro and kadro_from_start with the same options before an input
# and a frame pattern in out/ (with -manifest out.csv), and fails unless
# both end with the same status and lines, and write the same files, name
# for name and byte for byte (but those the manifest says are from damaged
# data: what a decoder patches over damage follows the frames it decoded
# before), and the same manifest; $OUT and $STATUS are kadro's.
# same_as_from_start WHAT ARGS...
same_as_from_start() {
  local what=$1 run name damaged lines=()
  shift
  for run in full seek; do
    rm -rf out out.csv $run $run.csv && mkdir out
    if [ $run = seek ]; then
      run_kadro -manifest out.csv "$@"
    else
      run_kadro_as "$KADRO_FROM_START" -manifest out.csv "$@"
    fi
    lines+=("$STATUS $(printed)")
    mv out $run
    [ ! -e out.csv ] || mv out.csv $run.csv
  done
  check_eq "$what: status and lines" "${lines[0]}" "${lines[1]}"
  check_eq "$what: frames" "$(ls full)" "$(ls seek)"
  check_eq "$what: manifest" "$(cat full.csv 2>/dev/null)" "$(cat seek.csv 2>/dev/null)"
  damaged=$(tr -d '\r' <full.csv 2>/dev/null | awk -F, 'NR > 1 && $NF == 1 {sub(".*/", "", $1); print $1}')
  for name in seek/*; do
    [ -e "$name" ] || continue
    ! grep -qxF "${name#seek/}" <<<"$damaged" || continue
    cmp -s "$name" "full/${name#seek/}" || fail "$what: $name differs from the frame a decode from the start gives"
  done
}

# The md5 of each frame's pixels as a BMP holds them (rows bottom-up, BGR;
# a width of a multiple of 4 needs no padding), by frame number.
reference_md5s() {
  ffmpeg -nostdin -loglevel error -i "$1" -vf vflip -pix_fmt bgr24 -f framemd5 - | grep -v '^#' |
    awk -F', *' '{print NR - 1, $6}'
}
written_md5s() {
  local bmp
  for bmp in "$1"/f*.bmp; do
    local name=${bmp##*/f}
    echo "$((10#${name%.bmp})) $(tail -c +55 "$bmp" | md5sum | cut -d' ' -f1)"
  done
}

# Starts kadro in the background with its standard output in LOG:
# start_kadro LOG ARGS... sets $PID. A script's background job inherits
# SIGINT ignored; kadro gets it back at its default, so that a test can
# interrupt it.
start_kadro() {
  local log=$1
  shift
  # Emptied here, not by the background job's redirection: a check that
  # polls the log must never see an earlier run's lines and signal a job
  # that has not yet become kadro (its SIGINT still ignored).
  : >"$log"
  env --default-signal=INT "$KADRO" "$@" >>"$log" &
  PID=$!
}

# Polls up to 30 s until a command succeeds: wait_for WHAT COMMAND...
wait_for() {
  local what=$1 tries=0
  shift
  until "$@"; do
    ((++tries < 3000)) || fail "$what did not happen in 30 s"
    sleep 0.01
  done
}

# Waits for the kadro that start_kadro started (60 s at most), keeping its
# exit status in $STATUS and its output in $OUT: finish_kadro LOG
finish_kadro() {
  local tries=0
  while kill -0 "$PID" 2>/dev/null; do
    ((++tries < 6000)) || { kill -9 "$PID"; fail "kadro did not end in 60 s"; }
    sleep 0.01
  done
  set +e
  wait "$PID" 2>/dev/null  # no word from bash on how it ended
  STATUS=$?
  set -e
  OUT=$(cat "$1")
}
