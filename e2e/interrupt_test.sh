# Runs that end before their time. SIGINT, SIGTERM and SIGHUP stop the job
# at its next frame: it keeps what it finished, says so, and ends with 128
# + the signal; a second signal ends it at once. Not even kill -9 leaves a
# file under its own name cut short.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

# The frame count in an AVI's main header.
header_frames() { od -An -tu4 -j48 -N4 "$1" | xargs; }

# 20 s of 720p at 30 fps, from one second encoded once: long enough to be
# in the middle of writing when the test acts.
make_clip one.mp4 -f lavfi -i testsrc2=size=1280x720:rate=30:duration=1 -c:v libx264 -preset ultrafast
make_clip long.mp4 -stream_loop 19 -i one.mp4 -c copy

# An extraction signalled after its first frame file: the frames written
# stay, complete, and nothing else.
for signal in INT:130 TERM:143 HUP:129; do
  name=${signal%:*} folder=$(echo "${signal%:*}" | tr A-Z a-z)
  mkdir "$folder"
  start_kadro log long.mp4 "$folder/f%04d.bmp"
  wait_for "the first frame file" compgen -G "$folder/*.bmp" >/dev/null
  kill "-$name" "$PID"
  finish_kadro log
  check_eq "status after SIG$name" "${signal#*:}" "$STATUS"
  kept=$(ls "$folder" | wc -l)
  files=$([ "$kept" -eq 1 ] && echo "frame file" || echo "frame files")
  check_eq "lines after SIG$name" $'Frame extraction from long.mp4.\r\nInterrupted: '"$kept $files"$' kept.\r' \
    "$(printed)"
  check_eq "files after SIG$name" "$(ls "$folder")" "$(ls -A "$folder" | grep -E '^f[0-9]{4}\.bmp$')"
  check_eq "frame files cut short after SIG$name" "" "$(torn_bmps "$folder")"
  [ "$kept" -lt 600 ] || fail "SIG$name did not stop the extraction"
done

# SIGTERM a few milliseconds after SIGINT, mid-extraction: the second
# signal ends the run at once (or the run had ended at the first), and
# leaves no temporary file and no frame file cut short.
for round in 1 2 3; do
  mkdir "twice$round"
  start_kadro log long.mp4 "twice$round/f%04d.bmp"
  wait_for "the first frame file" compgen -G "twice$round/*.bmp" >/dev/null
  kill -INT "$PID"
  sleep 0.005
  kill -TERM "$PID" 2>/dev/null || true
  finish_kadro log
  [ "$STATUS" == 143 ] || [ "$STATUS" == 130 ] || fail "status after SIGINT and SIGTERM: $STATUS"
  check_eq "files after SIGINT and SIGTERM" "$(ls "twice$round")" "$(ls -A "twice$round" | grep -E '^f[0-9]{4}\.bmp$')"
  check_eq "frame files cut short after SIGINT and SIGTERM" "" "$(torn_bmps "twice$round")"
done

# Killed mid-frame (most kills land in a write): each round kills a run
# after its first frame file.
for round in 1 2 3; do
  mkdir "killed$round"
  start_kadro log long.mp4 "killed$round/f%04d.bmp"
  wait_for "the first frame file" compgen -G "killed$round/*.bmp" >/dev/null
  kill -9 "$PID"
  finish_kadro log
  check_eq "status after kill -9" 137 "$STATUS"
  check_eq "frame files cut short after kill -9" "" "$(torn_bmps "killed$round")"
done

# A preview (one image a second) ended by SIGHUP, as a closed terminal ends it.
mkdir shown
make_bmps 'shown/s%d.bmp' 3 64x48 bgr24
start_kadro log -framerate 1 'shown/s*.bmp'
wait_for "a progress line of the preview" grep -q '% finished' log
kill -HUP "$PID"
finish_kadro log
check_eq "status of an interrupted preview" 129 "$STATUS"
check_eq "last line of an interrupted preview" "Interrupted: the preview ended." "$(tail -1 log | tr -d '\r')"

echo "an earlier run's" >earlier.avi

# An assembly slow enough to be interrupted: a small first image, then 100
# names for one large picture, each scaled down to the first one's size.
# Interrupted, the AVI is finished with the frames so far, header and index
# agreeing, and takes the place of the earlier file.
make_slow_sequence slow
cp earlier.avi slow.avi
interrupt_slow_assembly slow slow.avi
kept=$KEPT
check_avi "an interrupted assembly" slow.avi 64 48 bgr24 30/1 "$kept"
check_eq "frames in the header of an interrupted assembly" "$kept" "$(header_frames slow.avi)"
check_eq "first frame of an interrupted assembly" "$(frame_md5s slow/s000.bmp bgr24)" \
  "$(frame_md5s slow.avi bgr24 | head -1)"
check_eq "temporary files after an interrupted assembly" "" "$(ls -A . slow | grep '^\.kadro' || true)"

# An assembly whose fourth image is a pipe that nobody writes: it waits
# there after three frames, printing progress, for as long as the test
# wants.
mkdir gate
make_bmps 'gate/g%d.bmp' 3 64x48 bgr24
mkfifo gate/g3.bmp
make_bmps 'gate/g%d.bmp' 2 64x48 bgr24 4

# A second signal ends it at once, and kill -9 as well: neither leaves an
# AVI under its name, and the earlier file stays as it was. Two signals sent
# together may arrive as one: the second is sent again until the run ends.
gone() { ! kill -0 "$PID" 2>/dev/null; }
signal_again() { kill -INT "$PID" 2>/dev/null || true; sleep 0.05; gone; }
for ending in INT KILL; do
  cp earlier.avi ended.avi
  start_kadro log 'gate/g*.bmp' ended.avi
  wait_for "a progress line" grep -q '% finished' log
  kill "-$ending" "$PID"
  [ "$ending" == KILL ] || wait_for "the end of the run at a second SIGINT" signal_again
  finish_kadro log
  check_eq "status after SIG$ending" "$([ "$ending" == KILL ] && echo 137 || echo 130)" "$STATUS"
  [[ "$OUT" != *Interrupted* ]] || fail "SIG$ending: the run went on to say '$OUT'"
  cmp -s earlier.avi ended.avi || fail "SIG$ending: the earlier AVI was changed"
  check_eq "AVIs after SIG$ending" "earlier.avi ended.avi slow.avi" "$(ls ./*.avi | xargs -n1 basename | xargs)"
done
