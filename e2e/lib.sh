# Shared by the end-to-end tests: each test script sources this file and
# gets the program under test as $KADRO, the same program reaching ranges of
# frames by decoding from the start as $KADRO_FROM_START, a scratch folder
# as $WORK, and small helpers. A failed check ends the script with a message.
set -euo pipefail

KADRO=$(realpath "${1:?usage: $0 path/to/kadro path/to/kadro_from_start}")
KADRO_FROM_START=$(realpath "${2:-$1}")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kadro-e2e.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# check_eq WHAT EXPECTED ACTUAL
check_eq() {
  [ "$2" == "$3" ] || fail "$1: expected '$2', got '$3'"
}

# Makes a test clip with the ffmpeg command line: make_clip OUT [ffmpeg options...]
# The default source is testsrc2 at 320x240, 30 fps, 2 s.
make_clip() {
  local out=$1
  shift
  ffmpeg -nostdin -loglevel error -y "$@" "$out" || fail "ffmpeg could not make $out"
}

# Runs kadro with a time limit, keeping its standard output in $OUT and its
# exit status in $STATUS; never fails by itself.
run_kadro() {
  set +e
  OUT=$(timeout 120 "$KADRO" "$@")
  STATUS=$?
  set -e
  [ "$STATUS" -ne 124 ] || fail "kadro $* did not finish in 120 s"
}

# The number of frames ffprobe decodes from a file's first video stream
# (a transport stream lists its streams again under its programs).
count_frames() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1" |
    awk 'NF && !seen++'
}
