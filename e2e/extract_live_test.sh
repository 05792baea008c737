# A range of a live input ends with its last frame: a FIFO that a recorder
# keeps feeding, read with -range 0 10, gives 10 frames and Kadro exits.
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
