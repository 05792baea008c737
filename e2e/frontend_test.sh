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

# A command line that fits no job: the same screen on standard output,
# and one line on standard error that says what did not fit.
screen=$(timeout 60 "$KADRO" 2>/dev/null || true)
while IFS='|' read -r arguments reason; do
  set +e -f
  out=$(timeout 60 "$KADRO" $arguments 2>err)
  status=$?
  set -e +f
  check_eq "$arguments: status" 255 "$status"
  check_eq "$arguments: screen" "$screen" "$out"
  check_eq "$arguments: reason" "$reason" "$(cat err)"
done <<'CASES'
-rnage 1 2 clip.avi f%d.bmp|-rnage is not an option
-range 1|-range lacks its values: -range start end
-framerate 15|no input follows the options
clip.avi -framerate 15 f%d.bmp|-framerate comes after the input clip.avi: options go before it
clip.avi frames.bmp|frames.bmp holds no %: clip.avi becomes frame files named by a pattern such as f%05d.bmp
img*.bmp out.mpg|out.mpg names no video that img*.bmp can become: its name ends in .avi, .mp4, .m4v, .mov, .mkv, .webm or .gif
CASES

# --help: the screen and a line for each option it doesn't show; --version.
run_kadro --help
check_eq "--help status" 0 "$STATUS"
check_eq "--help screen" "$screen" "$(head -23 <<<"$OUT")"
for option in "-time start end" "-manifest FILE" "--help" "--version"; do
  grep -q -- "^     $option  " <<<"$OUT" || fail "--help does not show $option"
done
run_kadro --version
check_eq "--version status" 0 "$STATUS"
[[ "$OUT" =~ ^kadro\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version says: $OUT"
