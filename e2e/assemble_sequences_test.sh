# The numbered sequence from the first image: gaps skipped, unpadded numbers
# in numeric order, another picture size scaled to the first's, and first
# images of every depth and row order.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

# Gaps: a thinned extraction numbers its frames 000, 003, 006, ...
make_clip clip.mp4 -f lavfi -i testsrc=size=160x120:rate=30:duration=1 -c:v libx264 -pix_fmt yuv420p
mkdir thin
run_kadro -framerate 10 clip.mp4 'thin/f%03d.bmp'
check_eq "thinned extraction status" 0 "$STATUS"
check_eq "thinned names" "f000.bmp f003.bmp f006.bmp" "$(cd thin && ls | head -3 | xargs)"
thinned=(thin/f*.bmp)
run_kadro -framerate 10 'thin/f*.bmp' thin.avi
check_eq "status with gaps" 0 "$STATUS"
check_avi "with gaps" thin.avi 160 120 bgr24 10/1 "${#thinned[@]}"
check_frames "with gaps" thin.avi bgr24 "${thinned[@]}"

# Unpadded numbers: the search finds u1, u10, u11, u12, u2, ... in byte
# order; the frames follow the numbers.
mkdir unpadded
make_bmps 'unpadded/u%d.bmp' 12 64x48 bgr24 1
run_kadro 'unpadded/u*.bmp' unpadded.avi
check_eq "status with unpadded numbers" 0 "$STATUS"
check_avi "with unpadded numbers" unpadded.avi 64 48 bgr24 30/1 12
check_frames "with unpadded numbers" unpadded.avi bgr24 $(for n in $(seq 1 12); do echo "unpadded/u$n.bmp"; done)

# Another size in the middle is scaled to the first image's.
mkdir sizes
make_bmps 'sizes/s%02d.bmp' 4 64x48 bgr24
make_bmps 'sizes/s02.bmp' 1 32x24 bgr24 2
ffmpeg -nostdin -loglevel error -i sizes/s02.bmp -vf scale=64:48:flags=bicubic -pix_fmt bgr24 scaled.bmp
run_kadro 'sizes/s*.bmp' sizes.avi
check_eq "status with another size" 0 "$STATUS"
check_avi "with another size" sizes.avi 64 48 bgr24 30/1 4
check_frames "with another size" sizes.avi bgr24 sizes/s00.bmp sizes/s01.bmp scaled.bmp sizes/s03.bmp

# First images of other depths: palettised and 16-bit ones become RGB24,
# a 32-bit one RGB32.
for depth in rgb8:8:bgr24 rgb555le:16:bgr24 bgra:32:bgra; do
  format=${depth%%:*} bits=$(echo "$depth" | cut -d: -f2) avi_format=${depth##*:}
  mkdir "d$bits"
  make_bmps "d$bits/p%02d.bmp" 3 64x48 "$format"
  check_eq "depth of the $bits-bit images" "$bits" "$(od -An -tu2 -j28 -N2 "d$bits/p00.bmp" | xargs)"
  run_kadro "d$bits/p*.bmp" "d$bits.avi"
  check_eq "status from $bits-bit images" 0 "$STATUS"
  check_avi "from $bits-bit images" "d$bits.avi" 64 48 "$avi_format" 30/1 3
  check_frames "from $bits-bit images" "d$bits.avi" "$avi_format" "d$bits"/p*.bmp
done

# A top-down first image: rows stored first to last, the height negative.
mkdir topdown
make_bmps 'topdown/t%02d.bmp' 3 64x48 bgr24
cp topdown/t00.bmp bottomup.bmp
{
  head -c 22 bottomup.bmp
  printf '\xd0\xff\xff\xff'  # -48
  head -c 54 bottomup.bmp | tail -c 28
  ffmpeg -nostdin -loglevel error -i bottomup.bmp -f rawvideo -pix_fmt bgr24 -
} >topdown/t00.bmp
check_eq "top-down height" -48 "$(od -An -td4 -j22 -N4 topdown/t00.bmp | xargs)"
run_kadro 'topdown/t*.bmp' topdown.avi
check_eq "status from a top-down image" 0 "$STATUS"
check_avi "from a top-down image" topdown.avi 64 48 bgr24 30/1 3
check_frames "from a top-down image" topdown.avi bgr24 bottomup.bmp topdown/t01.bmp topdown/t02.bmp
