#!/usr/bin/env bash
# Frame extraction against the ffmpeg command line doing the same work, on
# /dev/shm and on the build's disk: all frames, frames 50 to 149, thinned to
# 10 per second; and the floor of all frames: decoding alone, and `cat` of
# Kadro's output files into one file on the same file system.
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

# median_of NAME OUTPUT: the median that compare printed for NAME
median_of() { awk -v name="$1" '$1 == name {print $3}' <<<"$2"; }

# Runs compare and repeats its lines, adding the ratio to the floor when
# the run timed the floor.
compare_and_report() {
  local out
  out=$(compare "$@")
  printf '%s\n' "$out"
  if grep -q '^  decoding ' <<<"$out"; then
    awk -v k="$(median_of kadro "$out")" -v d="$(median_of decoding "$out")" -v c="$(median_of cat "$out")" \
      'BEGIN {f = (d > c) ? d : c; printf "  kadro/floor %.2f (floor %.3f s, the larger of decoding and cat)\n", k / f, f}'
  fi
}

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
    rm -rf "$k" "$ff" "$place/cat.bin" "$clip"
  done
done
