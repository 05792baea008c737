# -time start end writes the frames whose time from the video's first frame
# lies in [start, end), as ffprobe's frame times give them, reaching the
# start as -range does: the files are those of a decode from the start, name
# for name and byte for byte, in mp4 with B-frames, Matroska, WebM, MPEG-TS
# and a variable-rate clip. It is refused beside -range; a range that holds
# no frame fails as -range's does.
source "$(dirname "$0")/lib.sh"

clip=(-f lavfi -i testsrc2=size=96x64:rate=30:duration=6 -g 30)
make_clip bframes.mp4 "${clip[@]}" -c:v libx264 -bf 2
make_clip bframes.mkv -i bframes.mp4 -c copy
make_clip vp9.webm "${clip[@]}" -c:v libvpx-vp9 -deadline realtime
make_clip bframes.ts -i bframes.mp4 -c copy
make_clip vfr.mp4 "${clip[@]}" -vf "setpts='if(lt(N,40),N,N*1.37)/30/TB'" -fps_mode vfr -c:v libx264 -bf 2

# The frames -time START END -framerate RATE writes, by ffprobe's times:
# those in the range (to the microsecond), thinned from the first of them.
timed_frames() {
  frame_times "$1" | awk -v start="$2" -v end="$3" -v rate="$4" '
    function floor(x) { return x == int(x) || x > 0 ? int(x) : int(x) - 1 }
    function us(x) { return sprintf("%.0f", x * 1e6) + 0 }
    BEGIN { margin = 0.25 / rate < 0.005 ? 0.25 / rate : 0.005; kept = 0 }
    NR == 1 { first = $1 }
    {
      t = us($1 - first)
      if (t < us(start) || (end != 0 && t >= us(end))) next
      slot = floor((t / 1e6 + margin) * rate)
      if (!kept || slot > last) { print NR - 1; last = slot; kept = 1 }
    }'
}

for file in bframes.mp4 bframes.mkv vp9.webm bframes.ts vfr.mp4; do
  for range in "0 1" "1.5 2.5" "2.9 0" "3.35 4.1" "0.4 0.5"; do
    for rate in 30 7; do
      what="$file -time $range -framerate $rate"
      rm -rf seek full && mkdir seek full
      run_kadro -time $range -framerate "$rate" "$file" 'seek/f%04d.bmp'
      check_eq "$what: status" 0 "$STATUS"
      check_eq "$what: frames" "$(timed_frames "$file" $range "$rate" | xargs printf 'f%04d.bmp\n')" "$(ls seek)"
      timeout 120 "$KADRO_FROM_START" -time $range -framerate "$rate" "$file" 'full/f%04d.bmp' >/dev/null
      diff -rq full seek >/dev/null || fail "$what: files differ from a decode from the start"
    done
  done
done

# On the variable-rate clip the picture at 4 s is not frame 120.
check_eq "vfr frame at 4 s" 88 "$(timed_frames vfr.mp4 4 0 30 | head -1)"

# Refusals before any work, and a range past the last frame.
mkdir none
while IFS='|' read -r options lines; do
  run_kadro $options bframes.mp4 'none/f%04d.bmp'
  check_eq "$options: status" 1 "$STATUS"
  check_eq "$options: lines" "$(printf -- "$lines")" "$(printed | tr -d '\r')"
done <<'CASES'
-time 3 1|The time range 3 1 holds no frame: its end must come after its start.
-time 2.5 2.5|The time range 2.5 2.5 holds no frame: its end must come after its start.
-time 7 0|Frame extraction from bframes.mp4.\nNo frames in the specified range: bframes.mp4 has 180 frames.
-time 1 2 -range 0 5|-time and -range both choose the frames: give one of them.
-time abc 2|The time abc is not a number of seconds from 0 up.
-time 1 -2|The time -2 is not a number of seconds from 0 up.
CASES
check_eq "files of refused runs" "" "$(ls none)"
