# A range of a live input ends with its last frame: a FIFO that a recorder
# keeps feeding, read with -range 0 10, gives 10 frames and Kadro exits;
# SIGINT ends the reading of one that has gone silent.
source "$(dirname "$0")/lib.sh"

mkfifo live.ts
ffmpeg -nostdin -loglevel quiet -re -f lavfi -i testsrc2=size=160x120:rate=30 -t 60 \
  -c:v libx264 -tune zerolatency -f mpegts -y live.ts &
recorder=$!
trap 'kill $recorder 2>/dev/null || true; rm -rf "$WORK"' EXIT

mkdir live
set +e
OUT=$(timeout 30 "$KADRO" -range 0 10 live.ts 'live/f%03d.bmp')
STATUS=$?
set -e
[ "$STATUS" -ne 124 ] || fail "kadro went on reading the live input"
check_eq "status" 0 "$STATUS"
check_eq "files" "$(seq -f 'live/f%03g.bmp' 0 9)" "$(ls live/*.bmp)"

# A live input that goes silent (the recorder sent one second and waits):
# the first SIGINT ends the run within a second, keeping what was written.
make_clip second.ts -f lavfi -i testsrc2=size=160x120:rate=30 -t 1 -c:v libx264 -tune zerolatency -f mpegts
mkfifo silent.ts
(cat second.ts; exec sleep 60) >silent.ts &
writer=$!
trap 'kill $recorder $writer 2>/dev/null || true; rm -rf "$WORK"' EXIT
mkdir silent
start_kadro log silent.ts 'silent/f%03d.bmp'
wait_for "the first frame file" compgen -G "silent/*.bmp" >/dev/null
sleep 1  # all the recorder sent is decoded by now: kadro waits for more
kill -INT "$PID"
for ((tries = 0; tries < 100; ++tries)); do
  kill -0 "$PID" 2>/dev/null || break
  sleep 0.01
done
kill -0 "$PID" 2>/dev/null && fail "kadro was still waiting for the silent input a second after SIGINT"
finish_kadro log
check_eq "status after SIGINT on a silent input" 130 "$STATUS"
kept=$(ls silent | wc -l)
files=$([ "$kept" -eq 1 ] && echo "frame file" || echo "frame files")
check_eq "last line after SIGINT on a silent input" "Interrupted: $kept $files kept." "$(tail -1 log | tr -d '\r')"
