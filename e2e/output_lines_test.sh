# Standard output: each line goes out when it is printed, into a file too,
# and a closed standard output does not stop the job.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

# The fourth image is a pipe that nobody writes: the run waits there, after
# its first progress line, for as long as the test wants.
mkdir gate
make_bmps 'gate/g%d.bmp' 3 64x48 bgr24
mkfifo gate/g3.bmp
start_kadro log 'gate/g*.bmp' gate.avi
wait_for "a progress line in the log of a running assembly" grep -q '% finished' log
kill -9 "$PID"
finish_kadro log
[[ "$(head -1 log)" == *"% finished" ]] || fail "the killed run's log begins with '$(head -1 log)'"

# A pipe without a reader: writing a line fails, the frames are still written.
make_clip clip.mp4 -f lavfi -i testsrc2=size=64x48:rate=30:duration=1
mkfifo unread
exec 3<>unread 4>unread
exec 3<&-
mkdir f
set +e
"$KADRO" clip.mp4 'f/f%02d.bmp' >&4
STATUS=$?
set -e
exec 4>&-
check_eq "status with a closed standard output" 0 "$STATUS"
check_eq "frames written with a closed standard output" 30 "$(ls f | wc -l)"
