# A damaged clip picked sparsely reports only what it read, with the true
# numbers of what it wrote. -framerate 0.1 of a clip with a keyframe every
# 2 s seeks (mp4) or reads on (Matroska, MPEG-TS) from each slot's keyframe
# to the next's: damage in a frame that it passes over is not reported,
# and the frames written are the undamaged clip's; damage in a frame it
# decodes is, under the frame's own number. Damage that the demuxer tells
# of as it reads (a hole of zeros over MPEG-TS's packet headers) is decoded
# and reported as a decode from the start reports it. Each run's status,
# lines, files and manifest are those of a decode from the start.
source "$(dirname "$0")/lib.sh"

make_clip whole.mp4 -f lavfi -i testsrc2=size=160x120:rate=30:duration=40 -c:v libx264 -g 60 -keyint_min 60 \
  -sc_threshold 0 -bf 2 -pix_fmt yuv420p
make_clip whole.mkv -i whole.mp4 -c copy
make_clip whole.ts -i whole.mp4 -c copy
make_noise noise.raw 16

# hurt FILE FRAME OFFSET BYTES: BYTES bytes (noise for 16, zeros else) at
# OFFSET into the packet of the frame shown FRAMEth. An offset of 1040 into
# an MPEG-TS packet lies in the payload of its sixth 188-byte packet, clear
# of the packet headers.
hurt() {
  local place source=whole.${1##*.}
  place=$(ffprobe -v error -select_streams v:0 -show_entries packet=pts,pos -of csv=p=0 "$source" | awk NF |
    sort -t, -k1,1n | sed -n "$(($2 + 1))p" | cut -d, -f2)
  [ -n "$place" ] || fail "$1: no frame $2"
  if [ "$4" = 16 ]; then
    dd if=noise.raw of="$1" bs=1 seek=$((place + $3)) conv=notrunc status=none
  else
    dd if=/dev/zero of="$1" bs=1 seek=$((place + $3)) count="$4" conv=notrunc status=none
  fi
}

for kind in mp4 mkv ts; do
  # Frame 150 lies between the slots' keyframes 0 and 300.
  cp whole.$kind passed.$kind
  hurt passed.$kind 150 240 16
  same_as_from_start "passed.$kind" -framerate 0.1 passed.$kind 'out/f%04d.bmp'
  check_eq "passed.$kind: status and lines" "0 Frame extraction from passed.$kind."$'\r\n'"Frame extraction complete."$'\r' \
    "$STATUS $(printed)"
  same_as_from_start "whole.$kind" -framerate 0.1 whole.$kind 'out/f%04d.bmp'
  diff -r full seek >/dev/null || fail "passed.$kind: frames other than the undamaged clip's"

  # Frame 600 is a slot's keyframe, and is written.
  cp passed.$kind read.$kind
  hurt read.$kind 600 1040 16
  same_as_from_start "read.$kind" -framerate 0.1 read.$kind 'out/f%04d.bmp'
  check_eq "read.$kind: status" 1 "$STATUS"
  grep -qxF $'Frame files written from damaged data: 1, the first out/f0600.bmp\r' <<<"$OUT" ||
    fail "read.$kind: no count of the damaged frame in: $OUT"
  check_eq "read.$kind: the damaged frames listed" "out/f0600.bmp,600" "$(tr -d '\r' <seek.csv | awk -F, '$6 == 1 {print $1 "," $2}')"
done

cp whole.ts hole.ts
hurt hole.ts 150 0 4096
same_as_from_start hole.ts -framerate 0.1 hole.ts 'out/f%04d.bmp'
