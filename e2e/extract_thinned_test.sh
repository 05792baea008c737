# A thinned run decodes no picture that no other predicts from and that no
# slot takes: its files and manifest are, name for name and byte for byte,
# those of the same run decoding every picture from the start. H.264 whose
# B-frames are references too (x264's b-pyramid), in mp4 (NAL units after
# their lengths) and MPEG-TS (after start codes); HEVC with B-frames and
# open GOPs; MPEG-2 with B-frames in MPEG-TS, and in MPEG-PS, where pictures
# come without timestamps; 60 fps thinned to 30 by default. And a damaged
# clip: the frames keep their numbers.
source "$(dirname "$0")/lib.sh"

clip=(-f lavfi -i testsrc2=size=160x120:rate=30:duration=20)
make_clip h264.mp4 "${clip[@]}" -c:v libx264 -g 60 -bf 3 -x264-params b-pyramid=normal -pix_fmt yuv420p
make_clip h264.ts -i h264.mp4 -c copy
make_clip hevc.mp4 "${clip[@]}" -c:v libx265 -x265-params keyint=60:bframes=4:b-pyramid=1:log-level=error \
  -pix_fmt yuv420p
make_clip mpeg2.ts "${clip[@]}" -c:v mpeg2video -g 30 -bf 2
make_clip mpeg2.mpg -i mpeg2.ts -c copy
make_clip h264_60.mp4 -f lavfi -i testsrc2=size=160x120:rate=60:duration=10 -c:v libx264 -bf 3 -pix_fmt yuv420p

# thinned_and_full FILE OPTIONS...: both runs, into thinned/ and full/
# with their manifests, and their statuses.
thinned_and_full() {
  local file=$1 run
  shift
  for run in thinned full; do
    rm -rf out $run $run.csv && mkdir out
    if [ $run = thinned ]; then
      run_kadro "$@" -manifest out.csv "$file" 'out/f%05d.bmp'
      THINNED_STATUS=$STATUS
    else
      STATUS=0
      timeout 120 "$KADRO_FROM_START" "$@" -manifest out.csv "$file" 'out/f%05d.bmp' >/dev/null || STATUS=$?
      FULL_STATUS=$STATUS
    fi
    mv out $run && mv out.csv $run.csv
  done
}

for file in h264.mp4 h264.ts hevc.mp4 mpeg2.ts mpeg2.mpg; do
  while read -r options; do
    what="$file $options"
    thinned_and_full "$file" $options
    check_eq "$what: status" "0 0" "$THINNED_STATUS $FULL_STATUS"
    [ "$(ls thinned | wc -l)" -gt 1 ] || fail "$what: no frames"
    check_eq "$what: frames" "$(ls full)" "$(ls thinned)"
    check_eq "$what: manifest" "$(cat full.csv)" "$(cat thinned.csv)"
    for name in thinned/*; do
      cmp -s "$name" "full/${name#thinned/}" || fail "$what: $name differs from the frame a decode from the start gives"
    done
  done <<'CASES'
-framerate 10
-framerate 24
-framerate 1
-range 37 400 -framerate 24
CASES
done

thinned_and_full h264_60.mp4
check_eq "60 fps at 30: status" "0 0" "$THINNED_STATUS $FULL_STATUS"
check_eq "60 fps at 30: frames" "300" "$(ls thinned | wc -l)"
check_eq "60 fps at 30: manifest" "$(cat full.csv)" "$(cat thinned.csv)"
for name in thinned/*; do
  cmp -s "$name" "full/${name#thinned/}" || fail "60 fps at 30: $name differs from the frame a decode from the start gives"
done

# 64 bytes of noise inside the MPEG-TS: the run fails as the decode from
# the start does, and writes the frames it does under the same numbers,
# those written from damaged data counted; the others are the same.
make_noise noise.raw 64
cp h264.ts damaged.ts
dd if=noise.raw of=damaged.ts bs=1 seek=$(($(stat -c %s h264.ts) * 11 / 20 + 100)) conv=notrunc status=none
thinned_and_full damaged.ts -framerate 10
check_eq "damaged: status" "1 1" "$THINNED_STATUS $FULL_STATUS"
tr -d '\r' <full.csv >full.lines
tr -d '\r' <thinned.csv >thinned.lines
grep -q ',1$' full.lines || fail "damaged: no frame written from damaged data"
check_eq "damaged: frame numbers" "$(cut -d, -f2 full.lines)" "$(cut -d, -f2 thinned.lines)"
for name in $(awk -F, 'NR > 1 && $6 == 0 {print $1}' thinned.lines); do
  cmp -s "thinned/${name#out/}" "full/${name#out/}" || fail "damaged: $name differs from the frame a decode from the start gives"
done
