# Assembly writes an uncompressed AVI of the first image's size and depth,
# at the chosen rate, with one frame per image that -range selects, each
# decoded by ffmpeg with its image's pixels, right side up.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

make_bmps 'img%03d.bmp' 12 320x240 bgr24
images=(img*.bmp)

# The rate as asked, up to one frame per 100 ns; the main header's
# microseconds per frame stops at the most it holds.
while read -r rate fraction microseconds; do
  run_kadro -framerate "$rate" 'img*.bmp' "out.avi"
  check_eq "status at $rate" 0 "$STATUS"
  check_avi "at $rate" out.avi 320 240 bgr24 "$fraction" 12
  # The pictures are the same at any rate: looked at where a frame lasts
  # 33 ms or more.
  [ "$microseconds" -lt 33000 ] || check_frames "at $rate" out.avi bgr24 "${images[@]}"
  check_eq "microseconds per frame at $rate" "$microseconds" "$(od -An -tu4 -j32 -N4 out.avi | tr -d ' ')"
  rm out.avi
done <<'RATES'
15 15/1 66666
30 30/1 33333
29.97 30000/1001 33366
2500 2500/1 400
75000 75000/1 13
9999999.5 19999999/2 0
1e7 10000000/1 0
1e-6 1/1000000 4294967295
RATES

run_kadro 'img%03d.bmp' default.avi
check_eq "status at the default rate" 0 "$STATUS"
check_avi "at the default rate" default.avi 320 240 bgr24 30/1 12

run_kadro -range 3 7 -framerate 15 'img*.bmp' range.avi
check_eq "status of -range 3 7" 0 "$STATUS"
check_avi "-range 3 7" range.avi 320 240 bgr24 15/1 5
check_frames "-range 3 7" range.avi bgr24 img003.bmp img004.bmp img005.bmp img006.bmp img007.bmp
