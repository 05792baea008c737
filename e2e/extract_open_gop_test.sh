# Open GOPs: a keyframe that is not an IDR picture (H.264's recovery
# points, HEVC's CRA pictures, MPEG-2's I pictures of an open GOP) has
# leading pictures, decoded after it but shown before it, that a decode
# starting at the keyframe can't make whole, and a decoder starting there
# misses the references the stream's commands name. A range or a sparse
# run that starts at such a keyframe writes the frames, numbers and damage
# flags of a decode from the start: the leading pictures are neither
# written wrong nor counted damaged, and a range that wants them starts at
# the keyframe before. In mp4 (whose index lists every frame), Matroska
# and MPEG-TS.
source "$(dirname "$0")/lib.sh"

clip=(-f lavfi -i testsrc2=size=64x48:rate=30:duration=30)
keys=(-g 60 -keyint_min 60 -sc_threshold 0)
# b-adapt=0 keeps three B-frames before each keyframe, shown before it.
make_clip h264.mp4 "${clip[@]}" -c:v libx264 "${keys[@]}" -bf 3 -x264-params open_gop=1:b-adapt=0 -pix_fmt yuv420p
make_clip h264_adaptive.mp4 "${clip[@]}" -c:v libx264 "${keys[@]}" -bf 3 -x264-params open_gop=1 -pix_fmt yuv420p
make_clip hevc.mp4 "${clip[@]}" -c:v libx265 -x265-params keyint=60:min-keyint=60:scenecut=0:log-level=error \
  -pix_fmt yuv420p
make_clip mpeg2.ts "${clip[@]}" -c:v mpeg2video "${keys[@]}" -bf 2
for file in h264 hevc; do
  make_clip $file.mkv -i $file.mp4 -c copy
  make_clip $file.ts -i $file.mp4 -c copy
done

for file in h264.mp4 h264_adaptive.mp4 h264.mkv h264.ts hevc.mp4 hevc.mkv hevc.ts mpeg2.ts; do
  while read -r options; do
    same_as_from_start "$file $options" $options "$file" 'out/f%04d.bmp'
    check_eq "$file $options: status" 0 "$STATUS"
    [ "$(ls seek | wc -l)" -gt 0 ] || fail "$file $options: no frames"
  done <<'CASES'
-range 100 110
-range 178 190
-range 240 243
-range 57 70
-range 599 0
-framerate 0.1
-framerate 0.5
-range 300 800 -framerate 0.2
CASES
done
