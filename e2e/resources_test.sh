# Threads that can't start (the threads of a user or a container run out)
# and descriptors that run out: a run says so and fails, or does its job
# on what it has; it never goes on as if nothing had happened, nor tells
# it as another failure, and no library writes to standard error.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

SHIM=${KADRO_FAIL_THREAD_SHIM:?the test runs under ctest, which names the shim}
# Runs kadro with pthread_create failing from its K-th call on, or at that
# call alone when ONLY is 1, keeping $OUT, $STATUS and standard error in
# $ERR, on the cores that CORES lists (taskset's list) when it is set:
# without_threads K ONLY ARGS...
without_threads() {
  local k=$1 only=$2
  shift 2
  local on=()
  [ -z "${CORES:-}" ] || on=(taskset -c "$CORES")
  set +e
  OUT=$(KADRO_FAIL_THREAD=$k KADRO_FAIL_THREAD_ONLY=$only LD_PRELOAD=$SHIM \
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 timeout 120 "${on[@]}" "$KADRO" "$@" 2>err)
  STATUS=$?
  set -e
  ERR=$(cat err)
  [ "$STATUS" -ne 124 ] || fail "kadro $* did not finish in 120 s"
}

make_bmps 'img%03d.bmp' 4 64x48 bgr24

# The console's thread is the first: without it Ctrl-C would end a run
# without finishing its video, so no run starts.
without_threads 1 1 'img*.bmp' out.avi
check_eq "status without the console's thread" 1 "$STATUS"
check_eq "lines without the console's thread" \
  $'FAILED in SetConsoleCtrlHandler( OnConsoleEvent, TRUE )! hr=0x8007000e\r\nNot enough memory.\r' "$OUT"
[ ! -e out.avi ] || fail "a run without the console's thread wrote out.avi"

# Each video is made whole, or the run fails saying memory, never that the
# encoder refuses the pictures nor that the run was interrupted, and
# nothing of it is left: check_whole_or_memory WHAT OUTPUT, after a run.
check_whole_or_memory() {
  local what=$1 output=$2
  check_eq "standard error of $what" "" "$ERR"
  [[ "$OUT" != *"Interrupted"* ]] || fail "$what: '$(printed)'"
  if [ "$STATUS" -eq 0 ]; then
    check_eq "frames of $what" 6 "$(count_frames "$output")"
  else
    check_eq "status of $what" 1 "$STATUS"
    [[ "$(printed)" == *"hr=0x8007000e"$'\r\n'"Not enough memory."$'\r' ]] || fail "$what: '$(printed)'"
    [ ! -e "$output" ] || fail "$what left $output"
  fi
  rm -f "$output"
}

# Threads that run out from the k-th on, wherever that falls (loading the
# first image, opening the encoder, the encoder's own threads).
make_bmps 'hd%03d.bmp' 6 640x480 bgr24
for output in out.mp4 out.webm out.gif; do
  for k in 2 8 20 40; do
    without_threads $k 0 'hd*.bmp' "$output"
    check_whole_or_memory "$output with threads failing from the ${k}th" "$output"
  done
done

# One thread that can't start, and the next ones that can, at every call
# of a run (on 4 cores at most, where the libraries start fewer): a library
# that goes on with fewer threads makes the same video, and one that fails
# for it fails the run as memory, though a thread would start again after
# (the filters of a GIF's second pass lost their frame, the run ending 0
# with a frame short; x264 was said to refuse the pictures, the palette of
# a GIF to be missing with no words).
cores=$(/usr/bin/python3 -c 'import os; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:4])))')
for output in out.mp4 out.webm out.gif; do
  KADRO_COUNT_THREADS=calls LD_PRELOAD=$SHIM ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \
    taskset -c "$cores" "$KADRO" 'hd*.bmp' "$output" >/dev/null
  calls=$(cat calls)
  rm -f "$output"
  for k in $(seq 1 "$calls"); do
    CORES=$cores without_threads $k 1 'hd*.bmp' "$output"
    check_whole_or_memory "$output with the ${k}th thread of $calls failing" "$output"
  done
done

# Too few descriptors, wherever they run out (the console's pipe, the
# sequence's folder, the images): said as such in words, never as a
# missing file;
# at some limit the scan of the folder is the first to want one.
# The sanitizers' runtimes want descriptors of their own (and report
# false errors without them): a sanitized build leaves this to the plain one.
if [ "$(ldd "$KADRO" | grep -c libasan || true)" -gt 0 ]; then
  echo "note: a sanitized build; too few descriptors are not tried" >&2
  exit 0
fi
scanned=0
for n in $(seq 5 16); do
  set +e
  OUT=$(ulimit -n "$n" && exec "$KADRO" 'img*.bmp' few.mp4)
  STATUS=$?
  set -e
  [ "$STATUS" -eq 0 ] && break
  check_eq "status with $n descriptors" 1 "$STATUS"
  [[ "$OUT" == *"hr=0x80070004"$'\r\n'*"Too many open files"* ]] || fail "with $n descriptors: '$OUT'"
  [[ "$OUT" != *"File not found"* ]] || fail "with $n descriptors: '$OUT'"
  [ "$OUT" != $'FAILED in FindFirstFileA( pattern, &match )! hr=0x80070004\r\n.: Too many open files\r' ] || scanned=1
done
check_eq "the scan's line of too few descriptors seen" 1 "$scanned"
