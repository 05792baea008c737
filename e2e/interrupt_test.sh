# Runs that end before their time: no file under its own name is ever cut
# short, not even after kill -9.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

# The BMP files in a folder whose size is not what their header says.
torn_bmps() {
  local file
  for file in "$1"/*.bmp; do
    [ -e "$file" ] || continue
    [ "$(stat -c %s "$file")" == "$(od -An -tu4 -j2 -N4 "$file" | xargs)" ] || echo "$file"
  done
}

# 20 s of 720p at 30 fps, from one second encoded once: long enough to be
# in the middle of writing when the test acts.
make_clip one.mp4 -f lavfi -i testsrc2=size=1280x720:rate=30:duration=1 -c:v libx264 -preset ultrafast
make_clip long.mp4 -stream_loop 19 -i one.mp4 -c copy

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
