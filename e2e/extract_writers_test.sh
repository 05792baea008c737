# The frames are written side by side on every core, and every promise of
# a single writer holds: a disk that fills up mid-run stops the run with
# nothing cut short, counting every frame that failed and naming the
# lowest-numbered; no frame below it is missing; temporary files that no
# run holds are removed, and those of a live run, of another user or of
# names that are not Kadro's are not.
# (An interruption mid-run keeping only whole files, and saying how many,
# is interrupt_test.sh's.)
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"

# 60 frames of 225 KiB each.
make_clip clip.mp4 -f lavfi -i testsrc2=size=320x240:rate=30:duration=2

# A full disk: a tmpfs of 2 MiB holds 9 of them. Mounting needs the right
# to; without it the full disk is left untried (the file-size limit, which
# write_failures_test.sh tries, fails at the first frame instead).
mkdir full
if mount -t tmpfs -o size=2m kadro-e2e "$WORK/full" 2>/dev/null; then
  trap '[ -z "${PID:-}" ] || kill -9 "$PID" 2>/dev/null || true; umount "$WORK/full" 2>/dev/null || true; rm -rf "$WORK"' EXIT
  run_kadro clip.mp4 'full/f%04d.bmp'
  check_eq "status on a full disk" 1 "$STATUS"
  kept=$(ls full | wc -l)
  [ "$kept" -ge 1 ] && [ "$kept" -lt 60 ] || fail "$kept frame files on a disk that holds 9"
  line=$(printed | sed -n 2p)
  failed=$(sed -n 's/^Frame files not written: \([0-9]*\), the first full\/f\([0-9]*\)\.bmp! hr=0x80070070\r$/\1 \2/p' <<<"$line")
  [ -n "$failed" ] || fail "the line of a full disk: '$line'"
  read -r count first <<<"$failed"
  check_eq "lines on a full disk" $'Frame extraction from clip.mp4.\r\n'"$line" "$(printed)"
  # Every frame before the first that failed is there; the count holds every
  # frame tried and not written.
  check_eq "frames before the first that failed" "$(seq -f 'f%04g.bmp' 0 $((10#$first - 1)))" \
    "$(ls full | head -n $((10#$first)))"
  [ ! -e "full/f$first.bmp" ] || fail "the first frame that failed, f$first.bmp, is there"
  [ $((kept + count)) -le 60 ] || fail "$kept written and $count not written of 60"
  check_eq "frame files cut short on a full disk" "" "$(torn_bmps full)"
  check_eq "other files on a full disk" "" "$(ls -A full | grep -v '^f[0-9]\{4\}\.bmp$' || true)"
  umount full
else
  echo "note: no tmpfs could be mounted here; the full disk is not tried" >&2
fi

# Temporary files in a shared folder: a run removes those of its user that
# no run holds, whatever process ids their names hold, and leaves one that
# a live run holds (here a lock that Python takes, as a run's), one of
# another user's, and names that are not Kadro's (a process id too long
# for any process, no numbers). Linux alone: the Windows host
# sweeps by its own rule.
if [ -z "${KADRO_WINDOWS:-}" ]; then
mkdir stale
: >"stale/.kadro-1-12345-0.tmp"
: >"stale/.kadro-$$-1-4.tmp"
: >"stale/.kadro-2-1-3.tmp"
: >"stale/.kadro-99999999999999999999-1-1.tmp"
: >"stale/.kadro-806.tmp"
: >"stale/.kadro-x-1-2.tmp"
kept=(.kadro-2-1-3.tmp .kadro-99999999999999999999-1-1.tmp .kadro-806.tmp .kadro-x-1-2.tmp)
if [ "$(id -u)" = 0 ]; then
  : >"stale/.kadro-3-1-1.tmp"
  chown 65534:65534 "stale/.kadro-3-1-1.tmp"
  kept+=(.kadro-3-1-1.tmp)
else
  echo "note: not root; another user's temporary file is not tried" >&2
fi
/usr/bin/python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "r+"); fcntl.lockf(f, fcntl.LOCK_EX); print("held", flush=True); time.sleep(60)' \
  stale/.kadro-2-1-3.tmp >held &
holder=$!
wait_for "the lock on a temporary file" grep -q held held
run_kadro -range 0 3 clip.mp4 'stale/f%04d.bmp'
kill "$holder"
check_eq "status beside temporary files" 0 "$STATUS"
check_eq "temporary files left" "$(printf '%s\n' "${kept[@]}" | LC_ALL=C sort | xargs)" \
  "$(ls -A stale | grep '^\.kadro' | LC_ALL=C sort | xargs)"
# The assembly sweeps the same way.
: >"stale/.kadro-4-1-1.tmp"
run_kadro 'stale/f*.bmp' stale/out.avi
check_eq "status of an assembly beside temporary files" 0 "$STATUS"
check_eq "temporary files left by an assembly" \
  "$(printf '%s\n' "${kept[@]}" | grep -v 2-1-3 | LC_ALL=C sort | xargs)" \
  "$(ls -A stale | grep '^\.kadro' | grep -v 2-1-3 | LC_ALL=C sort | xargs)"
rm stale/out.avi
check_eq "frame files beside temporary files" "f0000.bmp f0001.bmp f0002.bmp" "$(ls stale | xargs)"
fi
