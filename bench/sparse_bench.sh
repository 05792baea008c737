#!/usr/bin/env bash
# Sparse picks on a 10-minute 720p clip, to JPEG on /dev/shm: -keyframes
# against ffmpeg decoding keyframes only; -framerate 0.1 against ffmpeg
# decoding every frame (keyframes every 2 s and every 8 s; the first also
# copied into Matroska and MPEG-TS, whose index doesn't list every frame),
# and -framerate 10 of a 1080p clip to BMP against ffmpeg decoding it alone.
# Usage: sparse_bench.sh path/to/kadro   (ROUNDS=n for more or fewer rounds)
source "$(dirname "$0")/lib.sh"

KADRO=$(realpath "${1:?usage: $0 path/to/kadro}")
CLIPS=$(dirname "$KADRO")/bench/clips
place=/dev/shm/kadro-sparse.$$
trap 'rm -rf "$place"' EXIT

mkdir -p "$CLIPS"
for keys in 2 8; do
  [ -s "$CLIPS/720p_600s_key$keys.mp4" ] ||
    ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=600" \
      -c:v libx264 -preset veryfast -g $((keys * 30)) -keyint_min $((keys * 30)) -sc_threshold 0 -pix_fmt yuv420p \
      "$CLIPS/720p_600s_key$keys.mp4"
done
[ -s "$CLIPS/1080p_60s.mp4" ] ||
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "testsrc2=size=1920x1080:rate=30:duration=60" \
    -c:v libx264 -pix_fmt yuv420p "$CLIPS/1080p_60s.mp4"

k=$place/kadro ff=$place/ffmpeg
setup="rm -rf '$k' '$ff' && mkdir -p '$k' '$ff'"
clip=$CLIPS/720p_600s_key2.mp4
out=$(compare "-keyframes, 720p 10 min, a keyframe every 2 s, to JPEG" "$setup" \
  kadro "'$KADRO' -keyframes '$clip' '$k/f%06d.jpg'" \
  ffmpeg "ffmpeg -nostdin -v error -skip_frame nokey -i '$clip' -fps_mode passthrough -q:v 2 '$ff/f%06d.jpg'")
printf '%s\n' "$out"
goal "$out" ffmpeg 0.8
for keys in 2 8; do
  clip=$CLIPS/720p_600s_key$keys.mp4
  out=$(compare "-framerate 0.1, 720p 10 min, a keyframe every $keys s, to JPEG" "$setup" \
    kadro "'$KADRO' -framerate 0.1 '$clip' '$k/f%06d.jpg'" \
    ffmpeg "ffmpeg -nostdin -v error -i '$clip' -vf fps=0.1 -q:v 2 '$ff/f%06d.jpg'")
  printf '%s\n' "$out"
  goal "$out" ffmpeg "$([ "$keys" = 2 ] && echo 0.15 || echo 0.5)"
done
for container in mkv ts; do
  clip=$CLIPS/720p_600s_key2.$container
  [ -s "$clip" ] || ffmpeg -nostdin -loglevel error -y -i "$CLIPS/720p_600s_key2.mp4" -c copy "$clip"
  out=$(compare "-framerate 0.1, 720p 10 min in $container, a keyframe every 2 s, to JPEG" "$setup" \
    kadro "'$KADRO' -framerate 0.1 '$clip' '$k/f%06d.jpg'" \
    ffmpeg "ffmpeg -nostdin -v error -i '$clip' -vf fps=0.1 -q:v 2 '$ff/f%06d.jpg'")
  printf '%s\n' "$out"
  goal "$out" ffmpeg 0.15
done
clip=$CLIPS/1080p_60s.mp4
out=$(compare "-framerate 10, 1080p 30 fps, to BMP" "$setup" \
  kadro "'$KADRO' -framerate 10 '$clip' '$k/f%06d.bmp'" \
  ffmpeg "ffmpeg -nostdin -v error -i '$clip' -f null -")
printf '%s\n' "$out"
goal "$out" ffmpeg 1.0
