# What a run costs in memory, and what it says when it has too little.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"

# Peak resident memory of a kadro run, in KiB, with $OUT and $STATUS as
# run_kadro keeps them: peak_kadro ARGS...
peak_kadro() {
  set +e
  OUT=$(/usr/bin/time -f %M -o peak timeout 120 "$KADRO" "$@")
  STATUS=$?
  set -e
  PEAK=$(tail -1 peak)
}

# Files that declare a picture of another size than their frames of 64 x
# 48: 15000 x 15000 (675 MB a frame), where no frame decodes and no memory
# goes to frames of the declared size, and 20000 x 20000, more than a
# picture can have, refused before any frame.
make_clip raw.avi -f lavfi -i testsrc=size=64x48:rate=30 -frames:v 3 -c:v rawvideo -pix_fmt bgr24
strf=$(grep -obUa strf raw.avi | head -1 | cut -d: -f1)
# declare OUT SIDE_AS_LE32: the side as the main header's width and height, and the stream format's.
declare_size() {
  cp raw.avi "$1"
  printf "$2$2" | dd of="$1" bs=1 seek=64 conv=notrunc status=none
  printf "$2$2" | dd of="$1" bs=1 seek=$((strf + 12)) conv=notrunc status=none
}
declare_size huge.avi '\x98\x3a\x00\x00'
declare_size absurd.avi '\x20\x4e\x00\x00'
mkdir huge absurd
peak_kadro huge.avi 'huge/f%d.bmp'
check_eq "status of a file that declares a huge picture" 1 "$STATUS"
[[ "$OUT" == *"huge.avi: the frame at 0.000 s could not be decoded"* ]] || fail "a huge declared picture: $OUT"
((PEAK < 300000)) || fail "a file that declares a huge picture took $PEAK KiB"
run_kadro absurd.avi 'absurd/f%d.bmp'
check_eq "status of a file that declares an absurd picture" 1 "$STATUS"
check_eq "lines of a file that declares an absurd picture" $'Frame extraction from absurd.avi.\r\nFAILED in pDet->put_Filename( T2W( pVideoName ) )! hr=0x8004022f\r\nabsurd.avi: no stream of it can be read\r' "$OUT"
check_eq "files of a file that declares an absurd picture" "" "$(ls absurd)"

# Too little memory for an intact 1080p clip is said as such, wherever the
# allocation fails: a sanitized build has its allocations above a size
# fail (here the decoder's picture buffers, then a frame's DIB), any other
# a limit on its address space (ulimit -v, which the sanitizer can't run
# under: here the decoder's frame threads, which say a packet they had no
# memory for is invalid data; then its threads, then its frames). Each run
# either writes every frame or fails with a line that says memory, never
# as damage.
make_clip hd.mp4 -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v 8 -c:v libx264 -preset ultrafast
# grep reads on: with pipefail, ldd must not die of a closed pipe.
sanitized=$(ldd "$KADRO" | grep -c libasan || true)
# A plain build's limits are above what it takes to load: the least (in
# steps of 10 MiB) at which the usage screen comes up.
loaded=100000
until [ "$sanitized" -gt 0 ] || (ulimit -v "$loaded" && "$KADRO" >/dev/null 2>&1) || [ $? -eq 255 ]; do
  ((loaded += 10240))
  ((loaded < 2000000)) || fail "kadro does not start under any limit"
done
limited() {
  if [ "$sanitized" -gt 0 ]; then
    ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=$1:detect_leaks=0 "$KADRO" "${@:3}" 2>/dev/null
  else
    (ulimit -v $((loaded + $2)) && exec "$KADRO" "${@:3}")
  fi
}
failures=0
while read -r megabytes kilobytes; do
  rm -rf hd && mkdir hd
  set +e
  limited "$megabytes" "$kilobytes" hd.mp4 'hd/f%d.bmp' >log
  STATUS=$?
  set -e
  OUT=$(tr -d '\r' <log | grep -v '^[0-9]*% finished$' || true)
  what="at $megabytes MB a block, or $kilobytes KiB above what loading takes"
  if [ "$STATUS" -eq 0 ]; then
    check_eq "frame files $what" 8 "$(ls hd | wc -l)"
    continue
  fi
  ((++failures))
  check_eq "status $what" 1 "$STATUS"
  [[ "$OUT" == *"hr=0x8007000e"* && "$OUT" == *[Mm]emory* ]] || fail "$what: no word of memory in '$OUT'"
  [[ "$OUT" != *damaged* && "$OUT" != *"could not be decoded"* ]] || fail "$what: memory said as damage: '$OUT'"
done <<'LIMITS'
1 280000
4 40000
5 120000
LIMITS
((failures > 0)) || fail "no run was short of memory"
