#!/usr/bin/env bash
# Frame extraction against the ffmpeg command line doing the same work, on
# /dev/shm and on the build's disk: all frames, frames 50 to 149, thinned to
# 10 per second; and the floor of all frames: decoding alone, and `cat` of
# Kadro's output files into one file on the same file system; all frames as
# PNG, JPEG and WebP (FORMAT_ROUNDS=n rounds, 3 by default), each with the
# ratio it aims at. Then ranges of
# long clips, on /dev/shm: 100 frames near the end of 5 minutes (mp4 and
# mkv) against ffmpeg seeking there, near the end against near the start,
# 10 frames at the start of 20 minutes, and decoding alone with few frames
# written against ffmpeg decoding to nothing.
# Usage: extract_bench.sh path/to/kadro   (ROUNDS=n for more or fewer rounds)
source "$(dirname "$0")/lib.sh"

KADRO=$(realpath "${1:?usage: $0 path/to/kadro}")
BUILD=$(dirname "$KADRO")
CLIPS=$BUILD/bench/clips
places=("/dev/shm/kadro-bench.$$" "$BUILD/bench/run.$$")
trap 'rm -rf "${places[@]}"' EXIT

mkdir -p "$CLIPS"
for size in 1280x720 1920x1080; do
  [ -s "$CLIPS/$size.mp4" ] ||
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=30:duration=10" \
      -c:v libx264 -pix_fmt yuv420p "$CLIPS/$size.mp4"
done

# Runs compare and repeats its lines, adding the ratio to the floor when
# the run timed the floor.
compare_and_report() {
  local out
  out=$(compare "$@")
  printf '%s\n' "$out"
  if grep -q '^  decoding ' <<<"$out"; then
    awk -v k="$(median_of kadro "$out")" -v d="$(median_of decoding "$out")" -v c="$(median_of cat "$out")" \
      'BEGIN {f = (d > c) ? d : c; printf "  kadro/floor %.2f (floor %.3f s, the larger of decoding and cat)\n", k / f, f}'
    goal "$out" ffmpeg 0.35
    goal "$out" decoding 1.3
  fi
}

# format_rows PLACE CLIP SIZE FS: all frames as PNG, JPEG and WebP against
# the ffmpeg command line at the settings Kadro matches, with the goal of
# each and PNG's total size. Encoding sets the pace, so the file system
# matters little: WebP, the slowest by far, is timed on tmpfs only.
format_rows() {
  local place=$1 clip=$2 size=$3 fs=$4 k=$1/kadro ff=$1/ffmpeg out
  local setup="rm -rf '$k' '$ff' && mkdir '$k' '$ff' && sync"
  local rows=("png 0.4 -" "jpg 0.5 -q:v 2")
  [ "$fs" != tmpfs ] || rows+=("webp 0.15 -c:v libwebp -quality 90")
  for row in "${rows[@]}"; do
    read -r ext limit options <<<"$row"
    [ "$options" != - ] || options=
    out=$(ROUNDS=$FORMAT_ROUNDS compare "all frames as .$ext, $size, $fs" "$setup" \
      kadro "'$KADRO' '$clip' '$k/f%05d.$ext'" \
      ffmpeg "ffmpeg -nostdin -loglevel error -i '$clip' $options '$ff/f%05d.$ext'")
    printf '%s\n' "$out"
    goal "$out" ffmpeg "$limit"
    if [ "$ext" == png ]; then
      bash -c "$setup"
      "$KADRO" "$clip" "$k/f%05d.png" >/dev/null
      ffmpeg -nostdin -loglevel error -i "$clip" "$ff/f%05d.png"
      awk -v k="$(du -sb "$k" | cut -f1)" -v f="$(du -sb "$ff" | cut -f1)" \
        'BEGIN {printf "  total size: kadro %d bytes, ffmpeg %d bytes, kadro/ffmpeg %.3f, goal <= 1: %s\n", k, f, k / f, (k <= f) ? "met" : "NOT met"}'
    fi
  done
}
FORMAT_ROUNDS=${FORMAT_ROUNDS:-3}

for place in "${places[@]}"; do
  mkdir -p "$place"
  fs=$(df --output=fstype "$place" | tail -1)
  for size in 1280x720 1920x1080; do
    clip=$place/$size.mp4
    cp "$CLIPS/$size.mp4" "$clip"
    k=$place/kadro ff=$place/ffmpeg
    # sync: no run is slowed by the write-back of the one before it.
    setup="rm -rf '$k' '$ff' '$place/cat.bin' && mkdir '$k' '$ff' && sync"
    # The files that cat copies: Kadro's own output of the same clip.
    rm -rf "$place/ref" && mkdir "$place/ref"
    "$KADRO" "$clip" "$place/ref/f%05d.bmp" >/dev/null

    compare_and_report "all frames, $size, $fs ($place)" "$setup" \
      kadro "'$KADRO' '$clip' '$k/f%05d.bmp'" \
      ffmpeg "ffmpeg -nostdin -loglevel error -i '$clip' '$ff/f%05d.bmp'" \
      decoding "ffmpeg -nostdin -loglevel error -i '$clip' -f null -" \
      cat "cat '$place/ref/'*.bmp > '$place/cat.bin'"
    rm -rf "$place/ref"

    compare_and_report "frames 50 to 149, $size, $fs" "$setup" \
      kadro "'$KADRO' -range 50 150 '$clip' '$k/f%05d.bmp'" \
      ffmpeg "ffmpeg -nostdin -loglevel error -i '$clip' -vf 'select=between(n\,50\,149)' -fps_mode passthrough -start_number 50 '$ff/f%05d.bmp'"

    compare_and_report "thinned to 10 per second, $size, $fs" "$setup" \
      kadro "'$KADRO' -framerate 10 '$clip' '$k/f%05d.bmp'" \
      ffmpeg "ffmpeg -nostdin -loglevel error -i '$clip' -vf fps=10 '$ff/f%05d.bmp'"

    format_rows "$place" "$clip" "$size" "$fs"
    rm -rf "$k" "$ff" "$place/cat.bin" "$clip"
  done
done

# The long clips are made once and kept with the others: 5 minutes of 720p
# at 30 fps with a keyframe every 250 frames (9000 frames), the same stream
# in Matroska, and 20 minutes.
long=$CLIPS/long720.mp4
[ -s "$long" ] ||
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=300 \
    -c:v libx264 -pix_fmt yuv420p -g 250 -keyint_min 250 -sc_threshold 0 "$long"
[ -s "$CLIPS/long720.mkv" ] || ffmpeg -nostdin -loglevel error -y -i "$long" -c copy "$CLIPS/long720.mkv"
vlong=$CLIPS/vlong720.mp4
[ -s "$vlong" ] ||
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30:duration=1200 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$vlong"

place=${places[0]}
mkdir -p "$place"
k=$place/kadro ff=$place/ffmpeg
setup="rm -rf '$k' '$ff' && mkdir '$k' '$ff' && sync"
# ffmpeg's -ss lands on the first frame at or after its time: half a frame
# before frame 8000.
for ext in mp4 mkv; do
  compare "frames 8000 to 8099 of 5 minutes, 1280x720, $ext" "$setup" \
    kadro "'$KADRO' -range 8000 8100 '$CLIPS/long720.$ext' '$k/f%05d.bmp'" \
    ffmpeg "ffmpeg -nostdin -loglevel error -ss 266.65 -i '$CLIPS/long720.$ext' -frames:v 100 -start_number 8000 '$ff/f%05d.bmp'"
done
compare "a range near the end against one near the start, 5 minutes, 1280x720, mp4" "$setup" \
  "frames 8000 to 8099" "'$KADRO' -range 8000 8100 '$long' '$k/f%05d.bmp'" \
  "frames 100 to 199" "'$KADRO' -range 100 200 '$long' '$k/f%05d.bmp'"
compare "frames 0 to 9 of 20 minutes, 1280x720, mp4" "$setup" \
  kadro "'$KADRO' -range 0 10 '$vlong' '$k/f%05d.bmp'" \
  ffmpeg "ffmpeg -nostdin -loglevel error -i '$vlong' -frames:v 10 '$ff/f%05d.bmp'"
compare "decoding 5 minutes, 1280x720, mp4: Kadro writing 150 of 9000 frames (-framerate 0.5), ffmpeg none" "$setup" \
  kadro "'$KADRO' -framerate 0.5 '$long' '$k/f%05d.bmp'" \
  ffmpeg "ffmpeg -nostdin -loglevel error -i '$long' -f null -"
