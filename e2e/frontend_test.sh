# The real program's front end: the usage screen, the scan's failures, and
# the exit status of a job that fails.
source "$(dirname "$0")/lib.sh"

run_kadro
check_eq "status without arguments" 255 "$STATUS"
check_eq "usage lines" 23 "$(printf '%s\n' "$OUT" | wc -l)"
check_eq "usage line widths" "0 71" "$(printf '%s\n' "$OUT" | awk '{print length($0)}' | sort -un | xargs)"

run_kadro clip.avi frames.bmp
check_eq "status of a video-side shape that fits no job" 255 "$STATUS"
check_eq "usage line 2" "       Kadro : Video & Bitmaps manipulation program for Windows        " \
  "$(printf '%s\n' "$OUT" | sed -n 2p)"

run_kadro 'nothing*.bmp' out.avi
check_eq "status when nothing matches" 255 "$STATUS"
check_eq "message when nothing matches" "File not found" "$OUT"

touch img0.bmp img1.bmp
run_kadro -range 2 0 'img%d.bmp' out.avi
check_eq "status when the range starts past the matches" 255 "$STATUS"
check_eq "message when the range starts past the matches" "No images in the specified range" "$OUT"

# No such video: the extraction reports its failed call and the run fails.
run_kadro missing.avi 'f%03d.bmp'
check_eq "status of a failed extraction" 1 "$STATUS"
[[ "$OUT" == *"FAILED in "* ]] || fail "no failure line from a failed extraction: $OUT"
[ -z "$(ls f*.bmp 2>/dev/null)" ] || fail "a failed extraction left files"
