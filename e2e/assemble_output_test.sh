# Assembly writes an uncompressed AVI of the first image's size and depth,
# at the chosen rate, with one frame per image that -range selects, each
# decoded by ffmpeg with its image's pixels, right side up.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

make_bmps 'img%03d.bmp' 12 320x240 bgr24
images=(img*.bmp)

for rate in 15:15/1 30:30/1 29.97:2997/100; do
  run_kadro -framerate "${rate%%:*}" 'img*.bmp' "out.avi"
  check_eq "status at ${rate%%:*}" 0 "$STATUS"
  check_avi "at ${rate%%:*}" out.avi 320 240 bgr24 "${rate#*:}" 12
  check_frames "at ${rate%%:*}" out.avi bgr24 "${images[@]}"
  rm out.avi
done

run_kadro 'img%03d.bmp' default.avi
check_eq "status at the default rate" 0 "$STATUS"
check_avi "at the default rate" default.avi 320 240 bgr24 30/1 12

run_kadro -range 3 7 -framerate 15 'img*.bmp' range.avi
check_eq "status of -range 3 7" 0 "$STATUS"
check_avi "-range 3 7" range.avi 320 240 bgr24 15/1 5
check_frames "-range 3 7" range.avi bgr24 img003.bmp img004.bmp img005.bmp img006.bmp img007.bmp
