# What extraction makes of inputs that are not a plain video: audio before
# video, no file, no media, a transport stream cut short; and the progress
# lines of a run long enough to need them. Damaged, cut and joined files,
# and files without video: extract_damaged_test.sh.
source "$(dirname "$0")/lib.sh"

make_clip mixed.mkv -f lavfi -i sine=duration=2 -f lavfi -i testsrc2=size=160x120:rate=30:duration=2 \
  -map 0:a -map 1:v -c:a aac -c:v libx264
check_eq "stream 0" audio "$(ffprobe -v error -select_streams 0 -show_entries stream=codec_type -of csv=p=0 mixed.mkv)"
mkdir mixed
run_kadro mixed.mkv 'mixed/f%03d.bmp'
check_eq "audio then video: frames of stream 1" "$(count_frames mixed.mkv)" "$(ls mixed | wc -l)"

run_kadro missing.mp4 'm%03d.bmp'
check_eq "missing file status" 1 "$STATUS"
check_eq "missing file lines" $'Frame extraction from missing.mp4.\r\nFAILED in pDet->put_Filename( T2W( pVideoName ) )! hr=0x80070002\r\nmissing.mp4: No such file or directory\r' "$OUT"

printf 'A list of things to do, and no video.\n' > notes.txt
run_kadro notes.txt 't%03d.bmp'
check_eq "text file status" 1 "$STATUS"
check_eq "text file lines" $'Frame extraction from notes.txt.\r\nFAILED in pDet->put_Filename( T2W( pVideoName ) )! hr=0x8004022f\r\nnotes.txt: Invalid data found when processing input\r' "$OUT"

make_clip whole.ts -f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -c:v libx264
head -c $(($(stat -c %s whole.ts) / 2)) whole.ts > cut.ts
expected=$(count_frames cut.ts)
[ "$expected" -gt 0 ] && [ "$expected" -lt 90 ] || fail "cut.ts holds $expected frames"
mkdir cut
run_kadro cut.ts 'cut/f%03d.bmp'
check_eq "cut file status" 0 "$STATUS"
check_eq "cut file frames" "$(seq -f 'cut/f%03g.bmp' 0 $((expected - 1)))" "$(ls cut/*.bmp)"

# A run that lasts past the half second between progress lines however
# fast the machine: the clip comes through a pipe that stalls for a second
# and a half halfway.
make_clip long.mp4 -f lavfi -i testsrc2=size=320x240:rate=30:duration=10 -c:v libx264 -preset ultrafast \
  -movflags +faststart
mkfifo stalling.mp4
half=$(($(stat -c %s long.mp4) / 2))
{ head -c "$half" long.mp4; sleep 1.5; tail -c +$((half + 1)) long.mp4; } >stalling.mp4 &
writer=$!
mkdir long
run_kadro -framerate 1 stalling.mp4 'long/f%04d.bmp'
# A writer still waiting for its reader would hold up the end of the test.
kill "$writer" 2>/dev/null || true
check_eq "long clip status" 0 "$STATUS"
progress=$(printf '%s\n' "$OUT" | grep -c '^[0-9]\{1,3\}% finished$' || true)
[ "$progress" -ge 1 ] || fail "no progress line in: $OUT"
check_eq "progress in order" "$(printf '%s\n' "$OUT" | grep 'finished$' | sort -n)" \
  "$(printf '%s\n' "$OUT" | grep 'finished$')"
check_eq "last line" $'Frame extraction complete.\r' "$(printf '%s\n' "$OUT" | tail -1)"

# A pattern that names the video itself: that frame is not written, the
# video stays as it was, and the run fails.
mkdir own
make_clip own/v0.mkv -f lavfi -i testsrc2=size=160x120:rate=30:duration=1 -c:v libx264 -preset ultrafast
before=$(md5sum <own/v0.mkv)
run_kadro own/v0.mkv 'own/v%d.mkv'
check_eq "own name status" 1 "$STATUS"
check_eq "own name line" $'Frame files not written: 1, the first own/v0.mkv! hr=0x80070020\r' "$(printf '%s\n' "$OUT" | tail -1)"
check_eq "video kept" "$before" "$(md5sum <own/v0.mkv)"
check_eq "other frames" 30 "$(ls own | wc -l)"
