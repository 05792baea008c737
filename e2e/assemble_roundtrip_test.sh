# A clip extracted to BMPs, assembled into an AVI and extracted again gives
# the same bytes; the same frames play on screen in real time.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

make_clip clip.mp4 -f lavfi -i testsrc=size=320x240:rate=30:duration=1 -c:v libx264 -pix_fmt yuv420p
mkdir first again
run_kadro clip.mp4 'first/f%03d.bmp'
check_eq "first extraction status" 0 "$STATUS"
frames=$(ls first | wc -l)
check_eq "frames extracted" 30 "$frames"

run_kadro 'first/f%03d.bmp' clip.avi
check_eq "assembly status" 0 "$STATUS"
check_avi "assembled" clip.avi 320 240 bgr24 30/1 "$frames"

run_kadro clip.avi 'again/f%03d.bmp'
check_eq "second extraction status" 0 "$STATUS"
check_eq "frames extracted again" "$(cd first && ls)" "$(cd again && ls)"
for image in first/*.bmp; do
  cmp -s "$image" "again/${image#first/}" || fail "${image#first/} differs after the round trip"
done

# The preview shows the frames at their times, about frames / rate seconds.
started=$(date +%s%N)
SDL_VIDEODRIVER=dummy run_kadro 'first/f*.bmp'
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
check_eq "preview status" 0 "$STATUS"
[ "$elapsed_ms" -ge 800 ] || fail "the preview of $frames frames at 30 per second took only $elapsed_ms ms"

# With no display to show it on, the preview fails instead of playing unseen.
set +e
OUT=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "$KADRO" 'first/f*.bmp')
STATUS=$?
set -e
check_failed "a preview without display" "FAILED in pRenderEngine->RenderOutputPins( )! hr=0x80040218" none.avi
check_failed "the reason of a preview without display" "no display to show the preview on (DISPLAY is not set)" none.avi
