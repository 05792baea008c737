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
