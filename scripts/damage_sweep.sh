#!/usr/bin/env bash
# The damage sweep: run by hand (not by `make test`, it takes minutes), to
# see that a change to the decoder or its ledger keeps every frame in its
# place. It makes short clips of each kind Kadro places its frames in its
# own way (timestamps of MP4, WebM, MPEG-TS and AVI, an AVI's index in
# decoding order, the order counts of raw H.264 and HEVC, the temporal
# references of raw MPEG-2, the picture times of raw MPEG-4, the pictures
# counted in a pipe of JPEG pictures, AV1's and VP9's hidden frames), and
# clips that carry checks of their own (HEVC with each picture's MD5,
# Matroska with a CRC-32 in each cluster, as ffmpeg writes it), then
# damages each in turn and extracts every frame with Kadro. Two sweeps:
#   packets  (the default) each packet in turn has its first bytes
#            overwritten with noise
#   kinds    each clip is damaged in three ways, at places chosen by each
#            of the seeds (the same places on every sweep): cut short,
#            a burst of 16 bytes of noise, a 4 KiB block zeroed
# Each written frame file is compared with Kadro's decode of the undamaged
# clip under the same name, and each run is classed:
#   ok       every frame written is the clean one of its number, or is
#            counted among those written from damaged data
#   shifted  a frame written uncounted is the clean one of another number
#   silent   a frame written uncounted differs from the clean one
#   missing  frames written and frames counted as not written are fewer or
#            more than the clean decode's
#   crash    an exit status other than 0 or 1, or no end within 60 s
# A run is also "uncounted" when it is shifted or silent, "silent bad" when
# it ends with status 0 and is not ok (its lines say nothing of frames that
# differ or are missing), and "told" when ffmpeg's own decode of the
# damaged file logs an error or gives another number of frames than the
# clean one's: the damage is one the decoder or the demuxer tells of.
# It prints a table per clip kind and the totals, and keeps one line per run
# in OUT/runs.txt (the class, the exit status, the frames written, counted
# and differing uncounted, whether ffmpeg told of the damage, and Kadro's
# lines), so that two sweeps, before and after a change, can be compared
# with diff.
#
# Usage: scripts/damage_sweep.sh [--kinds] [--seeds N] [--quick] [--jobs N] [--bytes N] [--out DIR] [KADRO]
#   --kinds   the sweep of damage kinds instead of that of packets
#   --seeds   the seeds of the sweep of kinds (6)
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

kinds=0
seeds=6
quick=0
jobs=6
bytes=8
out=$root/build/damage_sweep
kadro=$root/build/kadro
while [ $# -gt 0 ]; do
  case $1 in
    --kinds) kinds=1 ;;
    --seeds) seeds=$2 && shift ;;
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

# One run, in a worker: --one KADRO OUT CLIP RUN HOW POS COUNT prints the
# run's line of runs.txt. HOW: noise (COUNT bytes of noise written at POS),
# zeros (COUNT zero bytes there) or cut (the file ends at POS).
if [ "${1:-}" == --one ]; then
  kadro=$2 out=$3 clip=$4 id=$5 how=$6 pos=$7 count=$8
  run=$out/runs/$clip.$id
  rm -rf "$run"
  mkdir -p "$run/frames"
  damaged=$run/${clip}
  case $how in
    noise)
      cp "$out/clips/$clip" "$damaged"
      dd if="$out/noise" of="$damaged" bs=1 seek="$pos" count="$count" conv=notrunc status=none
      ;;
    zeros)
      cp "$out/clips/$clip" "$damaged"
      dd if=/dev/zero of="$damaged" bs=1 seek="$pos" count="$count" conv=notrunc status=none
      ;;
    cut) head -c "$pos" "$out/clips/$clip" >"$damaged" ;;
  esac
  status=0
  (cd "$run" && timeout 60 "$kadro" -manifest manifest.csv "$clip" 'frames/f%03d.bmp' >printed 2>&1) || status=$?
  # Its lines, but the progress lines, which a loaded machine prints more of.
  lines=$(tr -d '\r' <"$run/printed" | grep -v '^[0-9]*% finished$' || true)
  (cd "$run/frames" && { md5sum -- *.bmp 2>/dev/null || true; }) | awk '{print $2, $1}' | sort >"$run/written"
  # The frames counted: those the manifest marks damaged (they need not
  # follow one another: a picture's own hash names it alone).
  counted_line=$(grep '^Frame files written from damaged data: ' <<<"$lines" || true)
  counted=0
  if [ -n "$counted_line" ]; then
    counted=${counted_line#*: } counted=${counted%%,*}
  fi
  lost=$(sed -n 's/^Frame files not written: \([0-9]*\),.*/\1/p' <<<"$lines")
  lost=${lost:-0}
  { tr -d '\r' <"$run/manifest.csv" 2>/dev/null || true; } |
    awk -F, 'NR > 1 && $NF == 1 { sub(/.*\//, "", $1); print $1 }' | sort >"$run/counted"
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
  # What ffmpeg's decoder and demuxer say of the damage, at their defaults.
  told=no
  decoded=$(cd "$run" && ffmpeg -nostdin -hide_banner -loglevel error -i "$clip" -map 0:v:0 -fps_mode passthrough \
    -f framemd5 - 2>ffmpeg.log | grep -vc '^#' || true)
  [ ! -s "$run/ffmpeg.log" ] && [ "$decoded" -eq "$total" ] || told=yes
  printf '%s\t%s\t%s\tstatus %s\twritten %s\tcounted %s\tlost %s\tdiffering %s\ttold %s\t%s\n' "$clip" "$id" \
    "$class" "$status" "$written" "$counted" "$lost" "${differing:--}" "$told" "$(tr '\n' '|' <<<"$lines")"
  rm -rf "$run"
  exit 0
fi

[ -x "$kadro" ] || {
  echo "damage_sweep.sh: no program at $kadro (make builds build/kadro)" >&2
  exit 2
}
mkdir -p "$out/clips" "$out/clean"

# The clips: 2.5 s of testsrc2 at 320x240, 30 fps (75 frames); a clip
# copied makes the file of the extension given first, then copies its
# stream into the clip's container as ffmpeg does.
# NAME|FFMPEG OPTIONS|COPIED FROM
clips=(
  "h264.mp4|-c:v libx264 -bf 2 -g 30|"
  "h264.ts|-c:v libx264 -bf 2 -g 30|"
  "h264.h264|-c:v libx264 -bf 2 -g 30|"
  "h264_copy.avi|-c:v libx264 -bf 2 -g 30|mp4"
  "hevc.mp4|-c:v libx265 -bf 2 -g 30 -x265-params log-level=none|"
  "hevc.ts|-c:v libx265 -bf 2 -g 30 -x265-params log-level=none|"
  "hevc.hevc|-c:v libx265 -bf 2 -g 30 -x265-params log-level=none|"
  "hevc_md5.mp4|-c:v libx265 -bf 2 -g 30 -x265-params log-level=none:hash=1|"
  "hevc_md5.ts|-c:v libx265 -bf 2 -g 30 -x265-params log-level=none:hash=1|"
  "hevc_md5.hevc|-c:v libx265 -bf 2 -g 30 -x265-params log-level=none:hash=1|"
  "hevc.mkv|-c:v libx265 -bf 2 -g 30 -x265-params log-level=none|"
  "mpeg2.m2v|-c:v mpeg2video -bf 2 -g 15|"
  "mpeg2.avi|-c:v mpeg2video -bf 2 -g 15|"
  "mpeg2_copy.avi|-c:v mpeg2video -bf 2 -g 15|ts"
  "mpeg4.m4v|-c:v mpeg4 -bf 2 -g 30 -f m4v|"
  "mpeg4.avi|-c:v mpeg4 -bf 0 -g 30|"
  "mpeg4_bf.avi|-c:v mpeg4 -bf 2 -g 30|"
  "mjpeg.mjpeg|-c:v mjpeg -f mjpeg|"
  "mjpeg.avi|-c:v mjpeg|"
  "vp9.webm|-c:v libvpx-vp9 -g 30 -deadline realtime -cpu-used 8 -b:v 400k|"
  "vp9_altref.webm|-c:v libvpx-vp9 -g 30 -deadline good -cpu-used 5 -auto-alt-ref 1 -lag-in-frames 16 -b:v 400k|"
  "av1.mp4|-c:v libaom-av1 -cpu-used 8 -g 30 -crf 35 -b:v 0|"
  "av1.mkv|-c:v libaom-av1 -cpu-used 8 -g 30 -crf 35 -b:v 0|"
)
# The bytes written over a packet's start, or in a burst: the same on
# every sweep.
awk -v n="$((bytes > 16 ? bytes : 16))" 'BEGIN { x = 12345; for (i = 0; i < n; i++) {
  x = (x * 1103515245 + 12345) % 2147483648; printf "%c", int(x / 65536) % 256 } }' >"$out/noise"

jobs_file=$out/jobs
: >"$jobs_file"
for row in "${clips[@]}"; do
  IFS='|' read -r name options copied <<<"$row"
  made=$out/clips/$name
  [ -z "$copied" ] || made=$out/clips/${name%.*}.$copied
  # shellcheck disable=SC2086
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=30:duration=2.5 -pix_fmt yuv420p \
    $options "$made"
  if [ -n "$copied" ]; then
    ffmpeg -nostdin -loglevel error -y -i "$made" -c copy "$out/clips/$name"
    rm "$made"
  fi
  # Kadro's decode of the clean clip, frame by frame.
  rm -rf "$out/clean/$name.frames"
  mkdir "$out/clean/$name.frames"
  status=0
  (cd "$out/clean/$name.frames" && "$kadro" "$out/clips/$name" 'f%03d.bmp' >/dev/null) || status=$?
  [ "$status" -eq 0 ] || echo "damage_sweep.sh: the clean $name gives status $status" >&2
  (cd "$out/clean/$name.frames" && md5sum -- *.bmp) | awk '{print $2, $1}' | sort >"$out/clean/$name"
  rm -rf "$out/clean/$name.frames"
  if [ "$kinds" -eq 1 ]; then
    # For each seed, a place for each kind, from the seed and the clip's
    # name: a cut from 5% to 95% of the file, a burst and a block from 2% to
    # 98% (a block on a 4 KiB boundary).
    size=$(stat -c %s "$out/clips/$name")
    awk -v name="$name" -v size="$size" -v seeds="$seeds" 'BEGIN {
      h = 0; for (i = 1; i <= length(name); i++) h = (h * 31 + index("abcdefghijklmnopqrstuvwxyz0123456789._", substr(name, i, 1))) % 100003
      for (s = 1; s <= seeds; s++) {
        srand(h * 1000 + s)
        printf "%s cut.%d cut %d 0\n", name, s, int(size * (0.05 + 0.9 * rand()))
        printf "%s noise.%d noise %d 16\n", name, s, int(size * (0.02 + 0.96 * rand()))
        printf "%s zeros.%d zeros %d 4096\n", name, s, int(size * (0.02 + 0.96 * rand()) / 4096) * 4096
      } }' >>"$jobs_file"
    continue
  fi
  # The packets in the order read: their place in the file and size. A raw
  # stream's packets follow each other from its start (the JPEG pipe's
  # places that ffprobe gives are those of the demuxer's reads).
  case $name in
    *.mp4 | *.avi | *.webm | *.mkv | *.ts) raw=0 ;;
    *) raw=1 ;;
  esac
  ffprobe -v error -select_streams v:0 -show_entries packet=pos,size -of csv=p=0 "$out/clips/$name" |
    awk -F, -v name="$name" -v quick="$quick" -v raw="$raw" -v bytes="$bytes" '
      { pos = raw ? at + 0 : $2; at += $1 }
      pos ~ /^[0-9]+$/ && (!quick || NR % 5 == 1) { print name, NR, "noise", pos, $1 < bytes ? $1 : bytes }' \
      >>"$jobs_file"
done

xargs -P "$jobs" -L 1 "$self" --one "$kadro" "$out" <"$jobs_file" | sort -k1,1 -k2,2V >"$out/runs.txt"

# The table: a row per clip kind, then the totals.
classes=(ok shifted silent missing crash)
printf '%-16s %5s' clip runs && printf ' %8s' "${classes[@]}" uncounted told 'silent bad' told && echo
table() {
  awk -F'\t' -v classes="${classes[*]}" '
    { n[$3]++; all++
      told = $9 == "told yes"
      if ($3 == "shifted" || $3 == "silent") { uncounted++; uncountedTold += told }
      if ($4 == "status 0" && $3 != "ok") { silentBad++; silentBadTold += told } }
    END {
      split(classes, c, " ")
      printf "%-16s %5d", name, all
      for (i = 1; i <= 5; i++) printf " %8d", n[c[i]]
      printf " %8d %8d %8d %8d\n", uncounted, uncountedTold, silentBad, silentBadTold
    }' name="$1"
}
for row in "${clips[@]}"; do
  name=${row%%|*}
  awk -F'\t' -v name="$name" '$1 == name' "$out/runs.txt" | table "$name"
done
table total <"$out/runs.txt"
echo "One line a run: $out/runs.txt"
