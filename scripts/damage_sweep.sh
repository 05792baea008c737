#!/usr/bin/env bash
# The damage sweep: run by hand (not by `make test`, it takes minutes), to
# see that a change to the decoder or its ledger keeps every frame in its
# place. It makes short clips of each kind Kadro places its frames in its
# own way (timestamps of MP4, WebM and AVI, an AVI's index, the order counts
# of raw H.264 and HEVC, the temporal references of raw MPEG-2, the picture
# times of raw MPEG-4, the pictures counted in a pipe of JPEG pictures),
# then, for each packet in turn, overwrites that packet's first bytes and
# extracts every frame with Kadro. Each written frame file is compared with
# Kadro's decode of the undamaged clip under the same name, and each run is
# classed:
#   ok       every frame written is the clean one of its number, or is
#            counted among those written from damaged data
#   shifted  a frame written uncounted is the clean one of another number
#   silent   a frame written uncounted differs from the clean one
#   missing  frames written and frames counted as not written are fewer or
#            more than the clean decode's
#   crash    an exit status other than 0 or 1, or no end within 60 s
# It prints a table per clip kind and the totals, and keeps one line per run
# in OUT/runs.txt (the class, the exit status, the frames written, counted
# and differing uncounted, and Kadro's lines), so that two sweeps, before and after a
# change, can be compared with diff.
#
# Usage: scripts/damage_sweep.sh [--quick] [--jobs N] [--bytes N] [--out DIR] [KADRO]
#   --quick   every fifth packet only
#   --jobs    runs at once (6)
#   --bytes   bytes overwritten at each packet's start (8)
#   --out     where the clips and runs.txt go (build/damage_sweep)
#   KADRO     the program (build/kadro)
set -euo pipefail
# Bytes, not characters: the noise, and names sorted as the numbers are.
export LC_ALL=C
self=$(realpath "$0")
root=$(dirname "$self")/..

quick=0
jobs=6
bytes=8
out=$root/build/damage_sweep
kadro=$root/build/kadro
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --jobs) jobs=$2 && shift ;;
    --bytes) bytes=$2 && shift ;;
    --out) out=$(realpath -m "$2") && shift ;;
    --one) break ;;
    -*) echo "damage_sweep.sh: unknown option $1" >&2 && exit 2 ;;
    *) kadro=$(realpath -m "$1") ;;
  esac
  shift
done

# One run, in a worker: --one KADRO OUT BYTES CLIP PACKET POS SIZE prints
# the run's line of runs.txt.
if [ "${1:-}" == --one ]; then
  kadro=$2 out=$3 bytes=$4 clip=$5 packet=$6 pos=$7 size=$8
  run=$out/runs/$clip.$packet
  rm -rf "$run"
  mkdir -p "$run/frames"
  damaged=$run/${clip}
  cp "$out/clips/$clip" "$damaged"
  count=$((size < bytes ? size : bytes))
  dd if="$out/noise" of="$damaged" bs=1 seek="$pos" count="$count" conv=notrunc status=none
  status=0
  (cd "$run" && timeout 60 "$kadro" "$clip" 'frames/f%03d.bmp' >printed 2>&1) || status=$?
  # Its lines, but the progress lines, which a loaded machine prints more of.
  lines=$(tr -d '\r' <"$run/printed" | grep -v '^[0-9]*% finished$' || true)
  (cd "$run/frames" && { md5sum -- *.bmp 2>/dev/null || true; }) | awk '{print $2, $1}' | sort >"$run/written"
  # The frames counted: from the first file the run names on, as many as it
  # says (the names sort as the numbers do).
  counted_line=$(grep '^Frame files written from damaged data: ' <<<"$lines" || true)
  counted=0 first=
  if [ -n "$counted_line" ]; then
    counted=${counted_line#*: } counted=${counted%%,*}
    first=${counted_line##* } first=${first##*/}
  fi
  lost=$(sed -n 's/^Frame files not written: \([0-9]*\),.*/\1/p' <<<"$lines")
  lost=${lost:-0}
  awk -v first="$first" -v count="$counted" '$1 >= first && first != "" && n++ < count {print $1}' \
    "$run/written" >"$run/counted"
  # Each frame written uncounted that differs from the clean one of its
  # name: "name>other" when it is the clean frame of another name. (What
  # the decoder's threads make of damage differs from run to run: the
  # frames counted are not compared.)
  differing=$(awk 'FILENAME == ARGV[1] {clean[$1] = $2; by[$2] = $1; next}
                   FILENAME == ARGV[2] {counted[$1] = 1; next}
                   clean[$1] != $2 && !($1 in counted) { print ($2 in by) ? $1 ">" by[$2] : $1 }' \
    "$out/clean/$clip" "$run/counted" "$run/written" | tr '\n' ' ')
  written=$(wc -l <"$run/written")
  total=$(wc -l <"$out/clean/$clip")
  if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
    class=crash
  elif [[ "$differing" == *'>'* ]]; then
    class=shifted
  elif [ -n "$differing" ]; then
    class=silent
  elif [ $((written + lost)) -ne "$total" ]; then
    class=missing
  else
    class=ok
  fi
  printf '%s\t%s\t%s\tstatus %s\twritten %s\tcounted %s\tlost %s\tdiffering %s\t%s\n' "$clip" "$packet" "$class" \
    "$status" "$written" "$counted" "$lost" "${differing:--}" "$(tr '\n' '|' <<<"$lines")"
  rm -rf "$run"
  exit 0
fi

[ -x "$kadro" ] || {
  echo "damage_sweep.sh: no program at $kadro (make builds build/kadro)" >&2
  exit 2
}
mkdir -p "$out/clips" "$out/clean"

# The clips: 2.5 s of testsrc2 at 320x240, 30 fps (75 frames).
# NAME|FFMPEG OPTIONS
clips=(
  "h264.mp4|-c:v libx264 -bf 2 -g 30"
  "h264.h264|-c:v libx264 -bf 2 -g 30"
  "hevc.hevc|-c:v libx265 -bf 2 -g 30 -x265-params log-level=none"
  "mpeg2.m2v|-c:v mpeg2video -bf 2 -g 15"
  "mpeg2.avi|-c:v mpeg2video -bf 2 -g 15"
  "mpeg4.m4v|-c:v mpeg4 -bf 2 -g 30 -f m4v"
  "mpeg4.avi|-c:v mpeg4 -bf 0 -g 30"
  "mjpeg.mjpeg|-c:v mjpeg -f mjpeg"
  "mjpeg.avi|-c:v mjpeg"
  "vp9.webm|-c:v libvpx-vp9 -g 30 -deadline realtime -cpu-used 8 -b:v 400k"
)
# The bytes written over a packet's start: the same on every sweep.
awk -v n="$bytes" 'BEGIN { x = 12345; for (i = 0; i < n; i++) { x = (x * 1103515245 + 12345) % 2147483648;
  printf "%c", int(x / 65536) % 256 } }' >"$out/noise"

jobs_file=$out/jobs
: >"$jobs_file"
for row in "${clips[@]}"; do
  IFS='|' read -r name options <<<"$row"
  # shellcheck disable=SC2086
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=30:duration=2.5 -pix_fmt yuv420p \
    $options "$out/clips/$name"
  # Kadro's decode of the clean clip, frame by frame.
  rm -rf "$out/clean/$name.frames"
  mkdir "$out/clean/$name.frames"
  status=0
  (cd "$out/clean/$name.frames" && "$kadro" "$out/clips/$name" 'f%03d.bmp' >/dev/null) || status=$?
  [ "$status" -eq 0 ] || echo "damage_sweep.sh: the clean $name gives status $status" >&2
  (cd "$out/clean/$name.frames" && md5sum -- *.bmp) | awk '{print $2, $1}' | sort >"$out/clean/$name"
  rm -rf "$out/clean/$name.frames"
  # The packets in the order read: their place in the file and size. A raw
  # stream's packets follow each other from its start (the JPEG pipe's
  # places that ffprobe gives are those of the demuxer's reads).
  case $name in
    *.mp4 | *.avi | *.webm) raw=0 ;;
    *) raw=1 ;;
  esac
  ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 "$out/clips/$name" |
    awk -F, -v name="$name" -v quick="$quick" -v raw="$raw" '
      { pos = raw ? at + 0 : $2; at += $1 }
      pos ~ /^[0-9]+$/ && (!quick || NR % 5 == 1) { print name, NR, pos, $1 }' >>"$jobs_file"
done

xargs -P "$jobs" -L 1 "$self" --one "$kadro" "$out" "$bytes" <"$jobs_file" | sort -k1,1 -k2,2n >"$out/runs.txt"

# The table: a row per clip kind, then the totals.
classes=(ok shifted silent missing crash)
printf '%-12s %5s' clip runs && printf ' %8s' "${classes[@]}" && echo
table() {
  awk -F'\t' -v classes="${classes[*]}" '
    { n[$3]++; all++ }
    END {
      split(classes, c, " ")
      printf "%-12s %5d", name, all
      for (i = 1; i <= 5; i++) printf " %8d", n[c[i]]
      printf "\n"
    }' name="$1"
}
for row in "${clips[@]}"; do
  name=${row%%|*}
  awk -F'\t' -v name="$name" '$1 == name' "$out/runs.txt" | table "$name"
done
table total <"$out/runs.txt"
echo "One line a run: $out/runs.txt"
