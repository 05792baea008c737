# Threads that can't start (the threads of a user or a container run out):
# a run says so and fails, or does its job on the threads it has; it never
# goes on as if nothing had happened, nor tells it as another failure.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

SHIM=${KADRO_FAIL_THREAD_SHIM:?the test runs under ctest, which names the shim}
# Runs kadro with pthread_create failing from its K-th call on, or at that
# call alone when ONLY is 1, keeping $OUT, $STATUS and standard error in
# $ERR: without_threads K ONLY ARGS...
without_threads() {
  local k=$1 only=$2
  shift 2
  set +e
  OUT=$(KADRO_FAIL_THREAD=$k KADRO_FAIL_THREAD_ONLY=$only LD_PRELOAD=$SHIM \
    ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 timeout 120 "$KADRO" "$@" 2>err)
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
