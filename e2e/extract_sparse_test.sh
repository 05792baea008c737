# A run thinned to a low rate seeks from keyframe to keyframe past the
# frames no slot takes: its files and manifest are, name for name and byte
# for byte, those of the same run decoding every frame from the start.
# Minute-long clips with a keyframe every 2 s: H.264 with B-frames, HEVC,
# VP9 and MPEG-2 with closed GOPs in mp4 (whose index lists every frame);
# HEVC with open GOPs (whose leading frames are not decoded from their
# keyframe); the same copied into Matroska and MPEG-TS, VP9 in WebM, AV1 in
# Matroska, MPEG-2 with open GOPs in a program and a transport stream,
# whose packets are read up to each slot (no index of every frame); a
# variable-rate clip, in mp4 and Matroska.
source "$(dirname "$0")/lib.sh"

clip=(-f lavfi -i testsrc2=size=64x48:rate=30:duration=60)
keys=(-g 60 -keyint_min 60)
make_clip h264.mp4 "${clip[@]}" -c:v libx264 "${keys[@]}" -sc_threshold 0 -bf 3 -pix_fmt yuv420p
make_clip hevc.mp4 "${clip[@]}" -c:v libx265 -x265-params keyint=60:min-keyint=60:scenecut=0:open-gop=0:log-level=error \
  -pix_fmt yuv420p
make_clip hevc_open.mp4 "${clip[@]}" -c:v libx265 -x265-params keyint=60:min-keyint=60:scenecut=0:log-level=error \
  -pix_fmt yuv420p
make_clip vp9.mp4 "${clip[@]}" -c:v libvpx-vp9 "${keys[@]}" -deadline realtime -cpu-used 8
make_clip vp9.webm -i vp9.mp4 -c copy
make_clip mpeg2.mp4 "${clip[@]}" -c:v mpeg2video "${keys[@]}" -bf 2 -flags +cgop -sc_threshold 1000000000
make_clip vfr.mp4 "${clip[@]}" -vf "setpts='if(lt(N,400),N,N*1.37)/30/TB'" -fps_mode vfr -c:v libx264 \
  "${keys[@]}" -bf 2
make_clip av1.mkv "${clip[@]}" -c:v libaom-av1 -cpu-used 8 "${keys[@]}"
make_clip mpeg2.mpg "${clip[@]}" -c:v mpeg2video "${keys[@]}" -bf 2 -sc_threshold 1000000000
make_clip mpeg2.ts -i mpeg2.mpg -c copy
for file in h264 hevc_open vfr; do
  make_clip $file.mkv -i $file.mp4 -c copy
done
for file in h264 hevc_open; do
  make_clip $file.ts -i $file.mp4 -c copy
done

for file in h264.mp4 hevc.mp4 hevc_open.mp4 vp9.mp4 mpeg2.mp4 vfr.mp4 h264.mkv h264.ts hevc_open.mkv hevc_open.ts \
  vp9.webm av1.mkv mpeg2.mpg mpeg2.ts vfr.mkv; do
  while read -r options; do
    same_as_from_start "$file $options" $options "$file" 'out/f%05d.bmp'
    check_eq "$file $options: status" 0 "$STATUS"
    [ "$(ls seek | wc -l)" -gt 1 ] || fail "$file $options: no frames"
  done <<'CASES'
-framerate 0.1
-framerate 0.5
-framerate 0.3
-range 200 1500 -framerate 0.1
CASES
done
