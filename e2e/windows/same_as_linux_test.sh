# kadro.exe under wine makes what Kadro on Linux makes: the PNG frames it
# extracts from an MP4 have the same pixels as Linux's, and the MP4 it
# assembles from them decodes to the same frames (every frame's PSNR
# against Linux's at least 60 dB, which no encoder difference reaches).
# Run by the Windows build's tests, with KADRO_LINUX naming Linux's program.
source "$(dirname "$0")/../lib.sh"

LINUX=$(realpath "${KADRO_LINUX:?the Linux build of kadro}")

make_clip clip.mp4 -f lavfi -i "testsrc2=size=322x240:rate=30:duration=2" -c:v libx264 -pix_fmt yuv420p
mkdir windows linux
run_kadro clip.mp4 "windows/f%03d.png"
check_eq "extraction's status" 0 "$STATUS"
"$LINUX" clip.mp4 "linux/f%03d.png" >/dev/null || fail "Linux's kadro failed on clip.mp4"
check_eq "frame files" "$(cd linux && ls)" "$(cd windows && ls)"
check_eq "frames" 60 "$(ls windows | wc -l)"
/usr/bin/python3 - <<'PY' || fail "the PNG frames' pixels differ from Linux's"
import os, sys
from PIL import Image
bad = [n for n in sorted(os.listdir("linux"))
       if (lambda a, b: (a.mode, a.size, a.tobytes()) != (b.mode, b.size, b.tobytes()))(
           Image.open("windows/" + n), Image.open("linux/" + n))]
print("\n".join(bad), file=sys.stderr)
sys.exit(1 if bad else 0)
PY

run_kadro "windows/f*.png" windows.mp4
check_eq "assembly's status" 0 "$STATUS"
"$LINUX" "linux/f*.png" linux.mp4 >/dev/null || fail "Linux's kadro failed to assemble"
check_eq "video frames" 60 "$(count_frames windows.mp4)"
check_eq "video stream" "h264,322,240,yuv420p" \
  "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height,pix_fmt -of csv=p=0 windows.mp4)"
# Each frame's PSNR, "inf" for equal frames.
ffmpeg -nostdin -loglevel error -i windows.mp4 -i linux.mp4 -lavfi "psnr=stats_file=psnr.log" -f null - ||
  fail "ffmpeg could not compare the videos"
check_eq "frames compared" 60 "$(wc -l <psnr.log)"
worst=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { v = substr($i, 10); if (v != "inf" && (min == "" || v + 0 < min)) min = v + 0 } }
  END { print min == "" ? "inf" : min }' psnr.log)
[ "$worst" == inf ] || awk -v w="$worst" 'BEGIN { exit !(w >= 60) }' || fail "a frame's PSNR against Linux's is $worst dB"
echo "PNG frames equal Linux's; MP4 frames' lowest PSNR against Linux's: $worst dB"
