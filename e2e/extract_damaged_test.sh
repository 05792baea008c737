# What extraction makes of the files users really have: cut short, damaged
# in the middle, joined end to end, without video, with a name that is not
# UTF-8, with a rate that means nothing. Every frame keeps its number: a
# BMP named N holds the source's frame N (compared with ffmpeg's decode of
# the undamaged clip) or is not written, and a run that could not give
# every frame fails with its lines.
source "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8

# Ten seconds, a keyframe every 50 frames, B-frames.
clip=(-f lavfi -i testsrc2=size=320x240:rate=30:duration=10 -c:v libx264 -g 50 -pix_fmt yuv420p)
make_clip whole.mp4 "${clip[@]}" -movflags +faststart
make_clip whole.mkv "${clip[@]}"
make_clip index_at_end.mp4 "${clip[@]}"
# 64 KiB of noise, the same on every run.
make_noise noise.raw 65536

# The frame numbers of a clip whose packets lie before byte $2, or whose
# place comes at or after that of the first keyframe found from byte $3 on:
# the frames that damage between the two leaves whole.
whole_frames() {
  # ffprobe writes the fields in its own order: pts, size, pos, flags.
  ffprobe -v error -select_streams v:0 -show_entries packet=pts,size,pos,flags -of csv=p=0 "$1" |
    sort -t, -k1,1n | awk -F, -v from="$2" -v to="$3" '
      { pos[NR] = $3; end[NR] = $3 + $2; key[NR] = ($4 ~ /K/) }
      END {
        first = -1
        for (i = 1; i <= NR; i++) if (key[i] && pos[i] >= to && (first < 0 || pos[i] < pos[first])) first = i
        for (i = 1; i <= NR; i++) if (end[i] <= from || (first >= 0 && i >= first)) print i - 1
      }'
}

# check_pixels WHAT REFERENCE FOLDER NUMBERS: of the frame numbers given
# (one a line), every one written holds the reference's frame of that
# number.
check_pixels() {
  local wrong
  wrong=$(join <(reference_md5s "$2" | sort -k1,1) <(written_md5s "$3" | sort -k1,1) |
    awk 'NR == FNR { only[$1] = 1; next } ($1 in only) && $2 != $3 { print $1 }' <(printf '%s\n' "$4") - | head -5)
  [ -z "$wrong" ] || fail "$1: frames with other pixels than the source's of their number: $wrong"
}

# Cut short: what could be read is written under the right names, then the
# run fails, saying so.
for part in 50 90; do
  for kind in mp4 mkv; do
    file=cut$part.$kind
    head -c $(($(stat -c %s "whole.$kind") * part / 100)) "whole.$kind" >"$file"
    mkdir "$file.out"
    run_kadro "$file" "$file.out/f%03d.bmp"
    check_eq "$file status" 1 "$STATUS"
    check_eq "$file first line" "Frame extraction from $file."$'\r' "$(head -1 <<<"$OUT")"
    grep -qxF $'FAILED in pEvent->WaitForCompletion( 500, &EventCode )! hr=0x80040243\r' <<<"$OUT" ||
      fail "$file: no failure of the wait in: $OUT"
    if [ "$kind" == mp4 ]; then
      grep -qx "$file: the file ends before its index does ([0-9]* of 300 frames)"$'\r' <<<"$OUT" ||
        fail "$file: no reason in: $OUT"
    else
      grep -qxF "$file: File ended prematurely"$'\r' <<<"$OUT" || fail "$file: no reason in: $OUT"
    fi
    ! grep -q "complete" <<<"$OUT" || fail "$file: a completion line in: $OUT"
    written=$(ls "$file.out" | wc -l)
    [ "$written" -gt $((300 * part / 100 - 20)) ] && [ "$written" -lt 300 ] || fail "$file: $written frames written"
    check_pixels "$file" "whole.$kind" "$file.out" "$(whole_frames "whole.$kind" "$(stat -c %s "$file")" 1e15)"
  done
done

# A range that the cut doesn't reach is all there.
mkdir early
run_kadro -range 10 20 cut50.mp4 'early/f%03d.bmp'
check_eq "range before the cut: status" 0 "$STATUS"
check_eq "range before the cut: files" "$(seq -f 'f%03g.bmp' 10 19)" "$(ls early)"

# 64 KiB of noise over the middle: frames lost to it are not written, none
# takes another's name, and the run fails with its lines.
for kind in mp4 mkv; do
  file=noise.$kind
  cp "whole.$kind" "$file"
  at=$(($(stat -c %s "$file") / 2))
  dd if=noise.raw of="$file" bs=1 seek=$at conv=notrunc status=none
  mkdir "$file.out"
  run_kadro "$file" "$file.out/f%03d.bmp"
  check_eq "$file status" 1 "$STATUS"
  # Frames not written: no completion line.
  ! grep -q "complete" <<<"$OUT" || fail "$file: a completion line in: $OUT"
  grep -qx "Frame files not written: [0-9]*, the first $file.out/f[0-9]*.bmp! hr=0x80070570"$'\r' <<<"$OUT" ||
    fail "$file: no line of the frames lost in: $OUT"
  grep -qx "$file: the frame at [0-9.]* s could not be decoded"$'\r' <<<"$OUT" || fail "$file: no reason in: $OUT"
  whole=$(whole_frames "whole.$kind" "$at" $((at + 65536)))
  [ "$(wc -l <<<"$whole")" -gt 150 ] || fail "$file: the damage leaves too few frames to compare"
  check_pixels "$file" "whole.$kind" "$file.out" "$whole"
  last=$(ls "$file.out" | tail -1)
  check_eq "$file last frame" f299.bmp "$last"
done

# Damage the decoder sees, at a place of the test's choosing: every frame
# file written holds the undamaged clip's frame of its name or is counted
# among those written from damaged data, and a range over the damage
# counts the same frames. Motion JPEG: a frame with undecoded blocks, which
# hold the same in both runs. H.264 and HEVC: the frames decoded after a
# damaged one up to the next keyframe predict from it (what the decoder's
# threads patch over the damage may differ from run to run); HEVC's damage
# is in a P-frame, whose B-frames shown before it are read after it, so
# that the frames from damaged data follow one another from the first one
# the run names (a whole frame among them, read before the damage, would
# take a place in the count's files). An AVI damaged
# in the middle: the chunks after the damage keep the numbers its index
# gives; in one with B-frames, damage in a B-frame leaves the frames
# around it in their places, however the decoder's threads hand them on
# (the index numbers its chunks in decoding order, not as they are shown);
# and MPEG-2 copied into AVI, whose chunks have only decoding times: the
# temporal references place its frames, and where a chunk's header is
# gone, the index's times, not the demuxer's count, time those after it
# (the index leaves out the empty chunks that ffmpeg's copy puts between
# them, and counts them).
# Raw H.264 and HEVC, which have no timestamps: damage in a frame,
# and a P-frame whose start code is gone, which libavformat's parser joins
# to the picture before it without a word: the frames after it keep their
# numbers, and the B-frames shown before it that predict from it are
# counted; damage that decodes without an error, which only the decoder's
# concealment tells of, is counted too. A pipe of JPEG pictures, numbered
# by their count: a picture whose start is gone rides in the packet before
# it, and is lost; so is one whose start went with the end of the picture
# before it (a zeroed block where the two meet), which is counted too, in
# a file and in a pipe. Raw MPEG-2 video, numbered by libavformat's count of
# its packets: a P-frame or a B-frame whose picture header is gone gives
# no frame, the decoder saying nothing; its temporal reference's place is
# lost. Raw MPEG-4 video, numbered so too: a P-frame whose start code is
# gone rides in the packet before it; the time in its header is lost. Raw
# H.264 whose P-frame shown last before an IDR picture, or at the end, lost
# its start code: the order counts show nothing, the frame numbers of the
# B-frames decoded after it do. A P-frame lost whose frame number is 0
# (where the numbers wrap): the decoder drops the frames after it up to the
# IDR picture without a word, and they are lost in their places. HEVC in
# MPEG-TS cut inside a packet: its last picture, which the decoder takes
# as whole without a word, is counted. A hole of zeros in MPEG-TS longer
# than its demuxer searches for a sync byte before it gives up: the run
# reads on past it, the frames it took are counted as not written, and
# those after it keep their numbers. A zeroed block over the end of a
# frame and the start of the next: in WebM, the demuxer tells of the
# damage as it reads on, and VP9's decoder takes the frame whose last bytes
# are gone without a word; in AVI, Motion JPEG's decoder only warns that
# the picture's end is missing. Both are counted. HEVC that carries each
# picture's MD5 (x265's hash=1), in mp4, MPEG-TS and raw: damage the
# decoder takes without a word, which the picture's hash tells of, is
# counted; so is a picture the decoder never checked, not having decoded it
# whole (its slice's start damaged, or cut short at the end of a raw
# stream). HEVC in Matroska, whose clusters ffmpeg writes with a CRC-32: the
# same damage fails its cluster's, and the cluster's frames are counted.
# NAME|ENCODER OPTIONS|WHERE (the Kth packet, or the packet of the Kth
# frame shown, from its middle or from byte B of it; the start of the Kth
# JPEG picture, or B bytes from it; or the middle of the file)|BYTES (of noise there, "zeros N"
# zero bytes there, or "cut": the file ends there)|RANGE|SAME DAMAGED FILES|
# COPIED FROM (a clip of that extension, then copied into the clip's
# container). Motion JPEG at a bit rate is coded on slice threads: on frame
# threads each keeps its own rate control, and the bytes follow which
# thread took which picture, which the machine's load decides.
damage_cases=(
  "mjpeg.avi|-c:v mjpeg -thread_type slice|packet 31|32|20 45|yes"
  "h264.mp4|-c:v libx264 -bf 2|packet 41|200|25 75|no"
  "hevc.mp4|-c:v libx265 -bf 2 -x265-params log-level=none|packet 43 10|60|25 75|no"
  "middle.avi|-c:v mjpeg -thread_type slice|middle|20000|40 80|yes"
  "b_frame.avi|-c:v mpeg4 -bf 2|packet 13|5|5 40|no"
  "mpeg2_copy.avi|-c:v mpeg2video -bf 2 -g 15|packet 20 0|8|10 40|no|ts"
  "lost_chunk.avi|-c:v mpeg2video -bf 2 -g 15|packet 57 -100|zeros 300|40 70|no|ts"
  "raw.h264|-c:v libx264 -bf 2|packet 41|200|25 75|no"
  "concealed.h264|-c:v libx264 -bf 2|packet 32 40|16|25 75|no"
  "start_code.h264|-c:v libx264 -bf 2|packet 5 0|8|1 40|no"
  "start_code.hevc|-c:v libx265 -bf 2 -x265-params log-level=none|packet 5 0|8|1 40|no"
  "before_idr.h264|-c:v libx264 -bf 3 -g 29 -x264-params b-adapt=0|shown 29 0|8|20 40|no"
  "last_picture.h264|-c:v libx264 -bf 3 -g 29 -x264-params b-adapt=0|shown 90 0|8|80 90|no"
  "frame_num_0.h264|-c:v libx264 -bf 0|packet 17 0|8|10 40|no"
  "start.mjpeg|-c:v mjpeg -thread_type slice|picture 31|8|20 45|yes"
  "boundary.mjpeg|-c:v mjpeg -q:v 3|picture 31 -800|zeros 4096|20 45|yes"
  "start_code.m2v|-c:v mpeg2video -bf 2|packet 5 0|8|1 40|yes"
  "b_start_code.m2v|-c:v mpeg2video -bf 2|packet 3 0|8|1 40|yes"
  "start_code.m4v|-c:v mpeg4 -bf 2 -f m4v|packet 5 0|8|1 40|yes"
  "cut_hevc.ts|-c:v libx265 -bf 2 -x265-params log-level=none|packet 60|cut|50 90|no"
  "hole.ts|-c:v libx264 -bf 2 -qp 5|packet 19 0|zeros 200000|10 80|no"
  "tail.webm|-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 400k|packet 41 -200|zeros 4096|30 50|no"
  "tail.avi|-c:v mjpeg -thread_type slice|packet 31 -100|zeros 4096|20 45|yes"
  "md5.mp4|-c:v libx265 -bf 2 -x265-params log-level=none:hash=1|packet 54|16|40 70|no"
  "md5.ts|-c:v libx265 -bf 2 -x265-params log-level=none:hash=1|packet 54|16|40 70|no"
  "md5.hevc|-c:v libx265 -bf 2 -x265-params log-level=none:hash=1|packet 54|16|40 70|no"
  "unchecked.mp4|-c:v libx265 -bf 2 -x265-params log-level=none:hash=1|packet 31 12|16|20 40|no"
  "cut_md5.hevc|-c:v libx265 -bf 2 -x265-params log-level=none:hash=1|packet 60 100|cut|50 90|no"
  "crc.mkv|-c:v libx265 -bf 2 -x265-params log-level=none|packet 54|16|40 70|no"
)
damage_clip=(-f lavfi -i testsrc2=size=320x240:rate=30:duration=3 -g 30 -pix_fmt yuv420p)
for row in "${damage_cases[@]}"; do
  IFS='|' read -r name encoder where bytes range same copied <<<"$row"
  if [ -n "$copied" ]; then
    # shellcheck disable=SC2086
    make_clip "source_$name.$copied" "${damage_clip[@]}" $encoder
    make_clip "clean_$name" -i "source_$name.$copied" -c copy
  else
    # shellcheck disable=SC2086
    make_clip "clean_$name" "${damage_clip[@]}" $encoder
  fi
  if [ "$where" == middle ]; then
    at=$(($(stat -c %s "clean_$name") / 2))
  elif [[ "$where" == picture* ]]; then
    # The start (SOI) of the Kth JPEG picture.
    read -r _ picture from <<<"$where"
    at=$(LC_ALL=C grep -obUaP '\xff\xd8\xff' "clean_$name" | sed -n "${picture}p" | cut -d: -f1)
    at=$((at + ${from:-0}))
  else
    read -r kind packet from <<<"$where"
    if [ "$kind" == shown ]; then
      # The frames in display order, each "pkt_pos=P" then "pkt_size=S".
      read -r pos size < <(ffprobe -v error -select_streams v:0 -show_entries frame=pkt_pos,pkt_size -of \
        default=nw=1 "clean_$name" | grep '^pkt_' | paste -d' ' - - | sed -n "${packet}p" | sed 's/[^0-9 ]//g')
    else
      # ffprobe writes the fields in its own order: size, pos (and an empty
      # line after a packet with side data, in MPEG-TS).
      IFS=, read -r size pos < <(ffprobe -v error -select_streams v:0 -show_entries packet=size,pos -of csv=p=0 \
        "clean_$name" | grep . | sed -n "${packet}p")
    fi
    at=$((pos + ${from:-size / 2}))
  fi
  if [ "$bytes" == cut ]; then
    head -c "$at" "clean_$name" >"$name"
  elif [[ "$bytes" == zeros* ]]; then
    cp "clean_$name" "$name"
    dd if=/dev/zero of="$name" bs=64K count="${bytes#zeros }" iflag=count_bytes seek="$at" oflag=seek_bytes \
      conv=notrunc status=none
  else
    cp "clean_$name" "$name"
    dd if=noise.raw of="$name" bs=1 seek="$at" count="$bytes" conv=notrunc status=none
  fi
  mkdir "$name.clean" "$name.full" "$name.range"
  run_kadro "clean_$name" "$name.clean/f%03d.bmp"
  check_eq "$name: undamaged status" 0 "$STATUS"
  # The frames a run counted: those its manifest marks damaged (a
  # picture's own hash names frames that need not follow one another), as
  # many as its line says, the first of them the one it names.
  counted() {
    local line count=0 first=
    if line=$(grep "^Frame files written from damaged data: " <<<"$OUT"); then
      count=${line#*: } count=${count%%,*} first=${line##*/} first=${first%$'\r'}
    fi
    tr -d '\r' <"$name.$run.csv" | awk -F, 'NR > 1 && $6 == 1 { sub(/.*\//, "", $1); print $1 }' | sort
    check_eq "$name, $run run: frames counted" "$count" "$(tr -d '\r' <"$name.$run.csv" | awk -F, '$6 == 1' | wc -l)"
    check_eq "$name, $run run: the first frame counted" "$first" \
      "$(tr -d '\r' <"$name.$run.csv" | awk -F, '$6 == 1 { sub(/.*\//, "", $1); print $1 }' | sort | head -1)"
  }
  for run in full range; do
    if [ "$run" == full ]; then
      run_kadro -manifest "$name.full.csv" "$name" "$name.full/f%03d.bmp"
      lost=$(sed -n 's/^Frame files not written: \([0-9]*\),.*/\1/p' <<<"$OUT")
    else
      # shellcheck disable=SC2086
      run_kadro -manifest "$name.range.csv" -range $range "$name" "$name.range/f%03d.bmp"
    fi
    check_eq "$name, $run run: status" 1 "$STATUS"
    counted >"$name.$run.counted"
    differing=$(cd "$name.$run" && for f in *.bmp; do cmp -s "$f" "../$name.clean/$f" || echo "$f"; done)
    [ -n "$differing" ] || grep -q "^Frame files not written: " <<<"$OUT" ||
      fail "$name, $run run: the damage changed no frame"
    wrong=$(comm -23 <(echo "$differing") "$name.$run.counted" | head -5)
    [ -z "$wrong" ] || fail "$name, $run run: frames other than the clean ones, not counted: $wrong"
  done
  # Every frame of the clean decode is written or counted as not written
  # (one lost at the end too), but those a cut took.
  [ "$bytes" == cut ] || check_eq "$name: frames written or counted" "$(ls "$name.clean" | wc -l)" $(($(ls "$name.full" | wc -l) + ${lost:-0}))
  read -r first stop <<<"$range"
  check_eq "$name: frames counted in the range" "$(awk -v a="$first" -v b="$stop" \
    '{ n = substr($0, 2, 3) + 0 } n >= a && n < b' "$name.full.counted")" "$(cat "$name.range.counted")"
  if [ "$same" == yes ]; then
    for f in "$name.range"/*.bmp; do
      cmp -s "$f" "$name.full/${f##*/}" || fail "$name: ${f##*/} differs between the range and the full run"
    done
  fi
done

# The JPEG pictures damaged where two meet, through a pipe: the same frames
# and the same lines as from the file.
mkfifo boundary_pipe.mjpeg
cat boundary.mjpeg >boundary_pipe.mjpeg &
feeder=$!
mkdir boundary.pipe boundary.file
run_kadro boundary_pipe.mjpeg 'boundary.pipe/f%03d.bmp'
kill "$feeder" 2>/dev/null || true
wait "$feeder" || true
check_eq "pipe: status" 1 "$STATUS"
piped=$(printed | sed 's/boundary_pipe\.mjpeg/boundary.mjpeg/g; s/boundary\.pipe/boundary.file/g')
run_kadro boundary.mjpeg 'boundary.file/f%03d.bmp'
check_eq "pipe: lines" "$(printed)" "$piped"
cmp -s <(written_md5s boundary.file) <(written_md5s boundary.pipe) || fail "pipe: frames other than the file's"

# Raw Motion JPEG whose pictures grow at the damage (coded at two
# qualities and joined): a picture whose start is gone rides in the packet
# of one as large, after smaller ones; it alone is lost, and the frames
# after it keep their numbers.
step=(-f lavfi -i testsrc2=size=320x240:rate=30:duration=3 -pix_fmt yuv420p -c:v mjpeg)
make_clip small.mjpeg "${step[@]}" -q:v 12
make_clip large.mjpeg "${step[@]}" -q:v 5
# The start of the Nth JPEG picture of a file: soi FILE N
soi() { LC_ALL=C grep -obUaP '\xff\xd8\xff' "$1" | sed -n "$2p" | cut -d: -f1; }
{ head -c "$(soi small.mjpeg 30)" small.mjpeg && tail -c +$(($(soi large.mjpeg 30) + 1)) large.mjpeg; } >clean_step.mjpeg
cp clean_step.mjpeg step.mjpeg
dd if=noise.raw of=step.mjpeg bs=1 seek="$(soi clean_step.mjpeg 31)" count=8 conv=notrunc status=none
mkdir step.clean step.full
run_kadro clean_step.mjpeg 'step.clean/f%03d.bmp'
run_kadro step.mjpeg 'step.full/f%03d.bmp'
check_eq "pictures growing at the damage: lines" \
  $'Frame extraction from step.mjpeg.\r\nFrame files not written: 1, the first step.full/f030.bmp! hr=0x80070570\r\nstep.mjpeg: the frame at 1.200 s could not be decoded\r' \
  "$(printed)"
check_eq "pictures growing at the damage: files" "$(ls step.clean | grep -vx f030.bmp)" "$(ls step.full)"
for f in step.full/*.bmp; do
  cmp -s "$f" "step.clean/${f##*/}" || fail "pictures growing at the damage: ${f##*/} differs from the undamaged frame"
done

# A hole at the end of an MPEG-TS file, after which its demuxer finds no
# packet again: the run fails with the demuxer's reason, not as want of
# memory.
cp clean_hole.ts hole_at_end.ts
dd if=/dev/zero of=hole_at_end.ts bs=64K count=200000 iflag=count_bytes oflag=seek_bytes conv=notrunc status=none \
  seek=$(($(stat -c %s clean_hole.ts) - 200000))
mkdir hole_at_end
run_kadro hole_at_end.ts 'hole_at_end/f%03d.bmp'
check_eq "hole at the end: status" 1 "$STATUS"
grep -qxF $'FAILED in pEvent->WaitForCompletion( 500, &EventCode )! hr=0x8004022f\r' <<<"$OUT" ||
  fail "hole at the end: not a damaged file in: $OUT"
grep -qxF $'hole_at_end.ts: max resync size reached, could not find sync byte\r' <<<"$OUT" ||
  fail "hole at the end: no reason in: $OUT"

# Whole raw MPEG-2 video, placed by its temporal references, gives
# ffmpeg's frames: open and closed groups of pictures, and no B-frames.
for options in "-bf 2" "-bf 2 -flags +cgop -sc_threshold 1000000000" "-bf 0"; do
  # shellcheck disable=SC2086
  make_clip whole.m2v "${damage_clip[@]}" -c:v mpeg2video $options
  rm -rf whole_m2v
  mkdir whole_m2v
  run_kadro whole.m2v 'whole_m2v/f%03d.bmp'
  check_eq "whole raw MPEG-2, $options: status" 0 "$STATUS"
  cmp -s <(reference_md5s whole.m2v) <(written_md5s whole_m2v) ||
    fail "whole raw MPEG-2, $options: frames other than ffmpeg's"
done

# Whole raw H.264, whose frame numbers are read for pictures lost, gives
# ffmpeg's frames, none counted lost or damaged: MBAFF, frame numbers that
# wrap with no IDR picture after the first (intra refresh), reference
# B-frames with weighted prediction.
for options in "-bf 2 -x264-params interlaced=1" "-bf 0 -x264-params intra-refresh=1:keyint=20" \
  "-bf 5 -refs 8 -x264-params b-pyramid=normal:weightp=2"; do
  # shellcheck disable=SC2086
  make_clip whole.h264 "${damage_clip[@]}" -c:v libx264 $options
  rm -rf whole_h264
  mkdir whole_h264
  run_kadro whole.h264 'whole_h264/f%03d.bmp'
  check_eq "whole raw H.264, $options: lines" $'Frame extraction from whole.h264.\r\nFrame extraction complete.\r' \
    "$(grep -v finished <<<"$OUT")"
  cmp -s <(reference_md5s whole.h264) <(written_md5s whole_h264) ||
    fail "whole raw H.264, $options: frames other than ffmpeg's"
done

# Two transport streams joined with cat: the clock starts again, nothing
# is lost, and thinning goes on over the join.
make_clip part.ts -f lavfi -i testsrc2=size=320x240:rate=30:duration=2 -c:v libx264
cat part.ts part.ts >joined.ts
check_eq "joined frames by ffprobe" 120 "$(count_frames joined.ts)"
mkdir joined thinned
run_kadro joined.ts 'joined/f%03d.bmp'
check_eq "joined status" 0 "$STATUS"
check_eq "joined lines" $'Frame extraction from joined.ts.\r\nFrame extraction complete.\r' "$(printed)"
check_eq "joined files" "$(seq -f 'f%03g.bmp' 0 119)" "$(ls joined)"
cmp -s <(written_md5s joined | awk '$1 < 60 {print $2}') <(written_md5s joined | awk '$1 >= 60 {print $2}') ||
  fail "joined: the second part's frames differ from the first's"
reference_md5s part.ts | awk '{print $2}' >part.md5
cmp -s part.md5 <(written_md5s joined | awk '$1 < 60 {print $2}') || fail "joined: frames differ from the part's"
run_kadro -framerate 10 joined.ts 'thinned/f%03d.bmp'
check_eq "joined, thinned" "$(seq -f 'f%03g.bmp' 0 3 119)" "$(ls thinned)"

# A file with audio only.
make_clip audio.m4a -f lavfi -i sine=duration=1 -c:a aac
run_kadro audio.m4a 'a%03d.bmp'
check_eq "audio-only status" 1 "$STATUS"
check_eq "audio-only lines" $'Frame extraction from audio.m4a.\r\nCouldn\'t find a video stream\r' "$OUT"
[ -z "$(ls a*.bmp 2>/dev/null)" ] || fail "audio-only file gave frames"

# Names that are not UTF-8 (Latin-1 bytes under a UTF-8 locale) reach the
# file system as they are: extraction, the sequence scan and assembly. Not
# on Windows, whose names are all Unicode: they come to Kadro in UTF-8.
if [ -z "${KADRO_WINDOWS:-}" ]; then
latin=$'caf\xe9'
make_clip "$latin.mp4" -f lavfi -i testsrc2=size=160x120:rate=30:duration=1 -c:v libx264
mkdir "$latin"
run_kadro "$latin.mp4" "$latin/f%03d.bmp"
check_eq "Latin-1 extraction" 0 "$STATUS"
check_eq "Latin-1 frames" 30 "$(ls "$latin" | wc -l)"
run_kadro "$latin/f*.bmp" "$latin.avi"
check_eq "Latin-1 assembly by wildcard" 0 "$STATUS"
check_eq "Latin-1 AVI frames" 30 "$(count_frames "$latin.avi")"
run_kadro -range 10 0 "$latin/f%03d.bmp" $'r\xe9.avi'
check_eq "Latin-1 assembly by pattern" 0 "$STATUS"
check_eq "Latin-1 AVI from frame 10" 20 "$(count_frames $'r\xe9.avi')"
fi

# Rates that mean nothing are refused before anything is written.
mkdir bad
for rate in abc 0 -2 nan inf; do
  run_kadro -framerate "$rate" whole.mp4 'bad/f%03d.bmp'
  check_eq "-framerate $rate status" 1 "$STATUS"
  shown=$rate
  [ "$rate" != abc ] || shown='"abc"'
  check_eq "-framerate $rate line" "The frame rate $shown is not a finite number above 0."$'\r' "$OUT"
done
[ -z "$(ls bad)" ] || fail "a refused rate wrote frames"

# An mp4 whose index comes at the end, cut short: it can't be opened, and
# libavformat says why.
head -c $(($(stat -c %s index_at_end.mp4) / 2)) index_at_end.mp4 >end_cut.mp4
run_kadro end_cut.mp4 'e%03d.bmp'
check_eq "index at the end, cut: status" 1 "$STATUS"
check_eq "index at the end, cut: lines" $'Frame extraction from end_cut.mp4.\r\nFAILED in pDet->put_Filename( T2W( pVideoName ) )! hr=0x8004022f\r\nend_cut.mp4: moov atom not found\r' "$OUT"
