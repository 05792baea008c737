# A range of frames gives the files that a decode from the start gives,
# name for name and byte for byte, with and without thinning, whether Kadro
# seeks to a keyframe or finds it can't show that a seek is exact: B-frames,
# an edit list, Matroska, WebM, VP8 with alt-ref frames (packets that show
# nothing), AVI, MPEG-TS, a variable frame rate, a decoder that drops frames
# after a seek (intra refresh) and an open GOP. A range that holds no frame
# fails, and says why.
source "$(dirname "$0")/lib.sh"

clip=(-f lavfi -i testsrc2=size=96x64:rate=30:duration=4 -g 30)
make_clip bframes.mp4 "${clip[@]}" -c:v libx264 -bf 2
make_clip edit_list.mp4 -ss 1.1 -i bframes.mp4 -c copy
make_clip bframes.mkv -i bframes.mp4 -c copy
make_clip vp9.webm "${clip[@]}" -c:v libvpx-vp9 -deadline realtime
make_clip altref.webm "${clip[@]}" -c:v libvpx -auto-alt-ref 1 -lag-in-frames 16 -deadline good -cpu-used 8
make_clip mjpeg.avi "${clip[@]}" -c:v mjpeg
make_clip bframes.ts -i bframes.mp4 -c copy
make_clip vfr.mp4 "${clip[@]}" -vf "setpts='if(lt(N,40),N,N*1.3)/30/TB'" -fps_mode vfr -c:v libx264 -bf 2
make_clip refresh.mp4 "${clip[@]}" -c:v libx264 -bf 0 -x264-params intra-refresh=1
make_clip open_gop.mkv "${clip[@]}" -c:v libx264 -bf 3 -x264-params open-gop=1

# same CLIP START END RATE: both programs write the same files
same() {
  local out="$1 -range $2 $3 -framerate $4"
  mkdir -p seek full
  rm -f seek/* full/*
  run_kadro -range "$2" "$3" -framerate "$4" "$1" 'seek/f%04d.bmp'
  check_eq "$out: status" 0 "$STATUS"
  set +e
  timeout 120 "$KADRO_FROM_START" -range "$2" "$3" -framerate "$4" "$1" 'full/f%04d.bmp' >/dev/null
  set -e
  check_eq "$out: file names" "$(cd full && ls)" "$(cd seek && ls)"
  [ -n "$(ls full)" ] || fail "$out: no frame at all"
  diff -rq full seek >/dev/null || fail "$out: files differ"
}

for file in bframes.mp4 edit_list.mp4 bframes.mkv vp9.webm altref.webm mjpeg.avi bframes.ts vfr.mp4 refresh.mp4 open_gop.mkv; do
  last=$(count_frames "$file")
  for range in "3 14" "47 61" "$((last - 3)) $((last + 5))" "$((last - 2)) 0"; do
    for rate in 30 12; do
      same "$file" $range "$rate"
    done
  done
done

# Ranges that hold no frame: one that ends before it starts is refused
# before the video is opened; one that starts after the last frame fails
# once the video is read, in every container.
for file in bframes.mp4 bframes.ts; do
  while IFS='|' read -r range lines; do
    mkdir -p empty
    run_kadro -range $range "$file" 'empty/f%04d.bmp'
    check_eq "$file -range $range: status" 1 "$STATUS"
    check_eq "$file -range $range: lines" "$(printf "$lines" "$file" "$file")" \
      "$(printed | tr -d '\r')"
    check_eq "$file -range $range: files" "" "$(ls empty)"
  done <<'CASES'
12 7|The range 12 7 holds no frame: its end must come after its start.
5 5|The range 5 5 holds no frame: its end must come after its start.
0 -3|The range 0 -3 holds no frame: its end must come after its start.
120 0|Frame extraction from %s.\nNo frames in the specified range: %s has 120 frames.
500 510|Frame extraction from %s.\nNo frames in the specified range: %s has 120 frames.
CASES
done
