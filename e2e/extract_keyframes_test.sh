# -keyframes writes only the keyframes among the frames a run chooses (its
# range, its times, the frame rate's slots taken by keyframes alone), each
# under its number among all frames: the files are, name for name and byte
# for byte, the frames that ffprobe calls key_frame in a decode of every
# frame from the start. H.264 with B-frames and open GOPs (mp4, Matroska),
# HEVC with open GOPs, VP9, AV1, MPEG-2 in a program stream (packets
# without timestamps: every frame is decoded) and in a transport stream,
# raw H.264 (no timestamps at all), a variable-rate clip. The manifest's
# key is 1 throughout.
source "$(dirname "$0")/lib.sh"

clip=(-f lavfi -i testsrc2=size=96x64:rate=30:duration=6)
make_clip open_gop.mp4 "${clip[@]}" -c:v libx264 -g 40 -keyint_min 7 -bf 3 -x264-params open_gop=1 -pix_fmt yuv420p
make_clip open_gop.mkv -i open_gop.mp4 -c copy
make_clip hevc.mp4 "${clip[@]}" -c:v libx265 -x265-params keyint=35:open-gop=1:log-level=error -pix_fmt yuv420p
make_clip vp9.webm "${clip[@]}" -c:v libvpx-vp9 -g 45 -deadline realtime -cpu-used 8
make_clip av1.mkv "${clip[@]}" -c:v libaom-av1 -cpu-used 8 -g 50
make_clip mpeg2.mpg "${clip[@]}" -c:v mpeg2video -g 24 -bf 2
make_clip mpeg2.ts -i mpeg2.mpg -c copy
make_clip raw.h264 "${clip[@]}" -c:v libx264 -g 50 -bf 2 -f h264
make_clip vfr.mp4 "${clip[@]}" -vf "setpts='if(lt(N,40),N,N*1.37)/30/TB'" -fps_mode vfr -c:v libx264 -g 33 -bf 2

# The keyframes that -keyframes with frames [FIRST, STOP) (STOP 0: to the
# end), times [START, END) and RATE writes, by ffprobe's frames and their
# times (those of a decode): their numbers, one a line. keyframes FILE FIRST STOP START END RATE
keyframes() {
  ffprobe -v error -select_streams v:0 -show_entries frame=key_frame,best_effort_timestamp_time -of csv=p=0 "$1" | awk NF |
    awk -F, -v first="$2" -v stop="$3" -v start="$4" -v end="$5" -v rate="$6" '
    function floor(x) { return x == int(x) || x > 0 ? int(x) : int(x) - 1 }
    function us(x) { return sprintf("%.0f", x * 1e6) + 0 }
    BEGIN { margin = 0.25 / rate < 0.005 ? 0.25 / rate : 0.005; kept = 0 }
    # A raw stream has no times: its frames are 1/30 s apart.
    { n = NR - 1; at = $2 == "N/A" ? n / 30 : $2 }
    NR == 1 { origin = at }
    {
      t = us(at - origin)
      if (n < first || (stop != 0 && n >= stop) || t < us(start) || (end != 0 && t >= us(end)) || $1 != 1) next
      slot = floor((t / 1e6 + margin) * rate)
      if (!kept || slot > last) { print n; last = slot; kept = 1 }
    }'
}

for file in open_gop.mp4 open_gop.mkv hevc.mp4 vp9.webm av1.mkv mpeg2.mpg mpeg2.ts raw.h264 vfr.mp4; do
  rm -rf full && mkdir full
  timeout 120 "$KADRO_FROM_START" -framerate 1000 "$file" 'full/f%04d.bmp' >/dev/null
  while IFS="|" read -r options first stop start end rate; do
    what="$file -keyframes $options"
    rm -rf key && mkdir key
    run_kadro -keyframes $options -manifest key.csv "$file" 'key/f%04d.bmp'
    check_eq "$what: status" 0 "$STATUS"
    expected=$(keyframes "$file" "$first" "$stop" "$start" "$end" "$rate" | xargs printf 'f%04d.bmp\n')
    [ -n "$expected" ] || fail "$what: the clip has no keyframe there"
    check_eq "$what: frames" "$expected" "$(ls key)"
    for name in key/*; do
      cmp -s "$name" "full/${name#key/}" || fail "$what: $name differs from the frame a decode from the start gives"
    done
    check_eq "$what: manifest keys" "$(ls key | sed 's/.*/1/')" "$(tail -n +2 key.csv | cut -d, -f5)"
  done <<'CASES'
|0|0|0|0|30
-range 50 150|50|150|0|0|30
-time 2.1 4.5|0|0|2.1|4.5|30
-framerate 0.4|0|0|0|0|0.4
CASES
done

# Only a video's frames: a sequence of pictures takes no -keyframes.
make_clip img001.bmp -f lavfi -i color=red:size=8x8 -frames:v 1
run_kadro -keyframes 'img*.bmp' out.avi
check_eq "-keyframes on pictures: status" 1 "$STATUS"
check_eq "-keyframes on pictures: line" "-keyframes chooses the frames of a video: it takes no bitmap sequence." \
  "$(printed | tr -d '\r')"
