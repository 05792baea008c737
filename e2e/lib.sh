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

# What the last run printed but its progress lines, which a run slowed
# by a loaded machine prints more of.
printed() { grep -v '^[0-9]*% finished$' <<<"$OUT" || true; }

# The number of frames ffprobe decodes from a file's first video stream
# (a transport stream lists its streams again under its programs).
count_frames() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1" |
    awk 'NF && !seen++'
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
