# -framerate keeps the first frame of each slot of 1 / rate seconds from the
# video's first frame, with a margin of 5 ms (a quarter slot at most): the
# frames kept are those that ffprobe's frame times give by that rule, on
# constant-rate, NTSC, millisecond-timestamp (Matroska), jittering and
# variable-rate clips, and the familiar consequences hold: 30 fps at 24
# gives frames 0, 2, 3, 4, 5, 7, ..., at 1 one a second, at 0.1 one every
# ten seconds; a 29.97 fps clip whose times jitter by 3 ms is kept whole at
# the default 30.
source "$(dirname "$0")/lib.sh"

small=(-c:v libx264 -preset ultrafast -g 30)
make_clip c30.mp4 -f lavfi -i testsrc2=size=64x48:rate=30:duration=4 "${small[@]}"
make_clip c30.mkv -i c30.mp4 -c copy
make_clip c25.mp4 -f lavfi -i testsrc2=size=64x48:rate=25:duration=2 "${small[@]}"
make_clip c60.mp4 -f lavfi -i testsrc2=size=64x48:rate=60:duration=2 "${small[@]}"
make_clip long.mp4 -f lavfi -i testsrc2=size=32x32:rate=30:duration=21 "${small[@]}"
make_clip ntsc.mp4 -f lavfi -i testsrc2=size=64x48:rate=30000/1001:duration=4 "${small[@]}"
# A phone's clock: 0, +3 ms, -3 ms, ... on 29.97 fps, in 1/30000 s.
# The jitter is put on in a copy, whose timestamps the filter sees in the
# track's own 1/30000 s on any ffmpeg (an encoder's time base differs).
make_clip steady.mp4 -f lavfi -i testsrc2=size=64x48:rate=30000/1001:duration=10 "${small[@]}" -bf 0 \
  -video_track_timescale 30000
make_clip jitter.mp4 -i steady.mp4 -c copy -video_track_timescale 30000 \
  -bsf:v "setts=ts='TS+if(eq(mod(N\,3)\,1)\,90\,if(eq(mod(N\,3)\,2)\,-90\,0))'"
make_clip jitter.mkv -i jitter.mp4 -c copy
make_clip vfr.mp4 -f lavfi -i testsrc2=size=64x48:rate=30:duration=4 "${small[@]}" \
  -vf "setpts='if(lt(N,40),N,N*1.37)/30/TB'" -fps_mode vfr

# kept FILE RATE: kadro keeps the frames the rule gives
kept() {
  local file=$1 rate=$2
  rm -rf out && mkdir out
  if [ -n "$rate" ]; then run_kadro -framerate "$rate" "$file" 'out/f%05d.bmp'; else run_kadro "$file" 'out/f%05d.bmp'; fi
  check_eq "$file at ${rate:-30}: status" 0 "$STATUS"
  check_eq "$file at ${rate:-30}: frames" "$(kept_frames "$file" "${rate:-30}" | xargs printf 'f%05d.bmp\n')" \
    "$(ls out)"
}

for file in c30.mp4 c30.mkv ntsc.mp4 jitter.mp4 jitter.mkv vfr.mp4; do
  for rate in "" 24 15 10 1 0.5 7.3; do
    kept "$file" "$rate"
  done
done
kept long.mp4 0.1

# The consequences, spelt out.
kept_list() { kept_frames "$1" "$2" | head -"$3" | xargs; }
check_eq "30 at 24" "0 2 3 4 5 7 8 9 10 12" "$(kept_list c30.mp4 24 10)"
check_eq "30 at 1" "0 30 60 90" "$(kept_list c30.mp4 1 9)"
check_eq "30 at 0.1" "0 300 600" "$(kept_list long.mp4 0.1 9)"
check_eq "25 at 30" "$(seq 0 49 | xargs)" "$(kept_list c25.mp4 30 99)"
check_eq "60 at 30" "$(seq 0 2 118 | xargs)" "$(kept_list c60.mp4 30 99)"
check_eq "30 at 10" "$(seq 0 3 119 | xargs)" "$(kept_list c30.mp4 10 99)"
for file in jitter.mp4 jitter.mkv c30.mkv ntsc.mp4; do
  check_eq "$file whole at 30" "$(count_frames "$file")" "$(kept_frames "$file" 30 | wc -l)"
done
for file in c25.mp4 c60.mp4; do kept "$file" ""; done
