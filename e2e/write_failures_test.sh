# Writes that fail. A reason that holds for every frame file (a missing
# folder, a full disk, the file-size limit) ends the extraction at its
# first frame; one of a single name (a folder in the way) lets it go on.
# No run says it is complete with frames unwritten, and none leaves a file
# cut short or a temporary file behind.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

# run_limited KBYTES ARGS...: run_kadro with the file-size limit set, as
# `ulimit -f` sets it (writes past it fail instead of ending the process).
run_limited() {
  local limit=$1
  shift
  set +e
  OUT=$(ulimit -f "$limit" && timeout 120 "$KADRO" "$@")
  STATUS=$?
  set -e
}

# 60 frames of 225 KiB each.
make_clip clip.mp4 -f lavfi -i testsrc2=size=320x240:rate=30:duration=2
start=$'Frame extraction from clip.mp4.\r\n'

run_kadro clip.mp4 'missing/f%04d.bmp'
check_eq "status into a missing folder" 1 "$STATUS"
check_eq "lines into a missing folder" "${start}Frame files not written: 1, the first missing/f0000.bmp! hr=0x80070003"$'\r\n'"missing/f0000.bmp: the folder missing/ does not exist"$'\r' \
  "$(printed)"
# A video into a missing folder says which folder.
mkdir few
run_kadro -range 0 2 clip.mp4 'few/s%04d.bmp'
for video in out.avi out.mp4 out.gif; do
  run_kadro 'few/s*.bmp' "nowhere/$video"
  check_eq "status of $video into a missing folder" 1 "$STATUS"
  check_eq "reason of $video into a missing folder" "nowhere/$video: the folder nowhere/ does not exist"$'\r' \
    "$(printed | tail -1)"
  [ ! -e nowhere ] || fail "a folder was made for $video"
done
rm -r few

mkdir limited
run_limited 100 clip.mp4 'limited/f%04d.bmp'
check_eq "status past the size limit" 1 "$STATUS"
check_eq "lines past the size limit" "${start}Frame files not written: 1, the first limited/f0000.bmp! hr=0x80070027"$'\r' \
  "$(printed)"
check_eq "files past the size limit" "" "$(ls -A limited)"

mkdir -p inway/f0005.bmp
run_kadro clip.mp4 'inway/f%04d.bmp'
check_eq "status with a folder in the way" 1 "$STATUS"
check_eq "lines with a folder in the way" "${start}Frame files not written: 1, the first inway/f0005.bmp! hr=0x80070005"$'\r' \
  "$(printed)"
check_eq "files with a folder in the way" "$(seq -f 'f%04g.bmp' 0 59)" "$(ls -A inway)"

# An AVI past the size limit fails and is not left; one made before stays.
mkdir seq
make_bmps 'seq/s%02d.bmp' 10 320x240 bgr24
echo "an earlier run's" >big.avi
run_limited 1000 'seq/s*.bmp' big.avi
check_eq "status of an AVI past the size limit" 1 "$STATUS"
check_eq "lines of an AVI past the size limit" \
  $'FAILED in pEvent->WaitForCompletion(500, &EventCode)! hr=0x80070027\r\nbig.avi: File too large\r' "$(printed)"
check_eq "the earlier AVI" "an earlier run's" "$(cat big.avi)"
check_eq "files beside it" "big.avi clip.mp4 inway limited seq" "$(ls -A | xargs)"

# The same for an encoded video: the reason names the file, and nothing of
# it is left.
run_limited 20 'seq/s*.bmp' big.mkv
check_eq "status of an MKV past the size limit" 1 "$STATUS"
check_eq "lines of an MKV past the size limit" \
  $'FAILED in pEvent->WaitForCompletion(500, &EventCode)! hr=0x80070027\r\nbig.mkv: File too large\r' "$(printed)"
check_eq "files beside the MKV" "big.avi clip.mp4 inway limited seq" "$(ls -A | xargs)"

# A folder that the user may not write to refuses every frame: the run
# ends at the first, saying why, and what the folder holds stays as it
# was (an earlier run's frame of the first name, which the user may
# write). A frame file of one name that the user may not replace fails
# that frame alone. Root may write anywhere: its runs here are those of a
# user without rights (setpriv), and the files that user owns are given
# to it.
# (The program is copied where that user may run it: a build under root's
# home is closed to it.)
as_user=()
mine=()
user_kadro=$KADRO
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  mine=(chown 65534:65534)
  chmod 755 "$WORK"
  cp "$KADRO" "$WORK/kadro_as_user"
  user_kadro=$WORK/kadro_as_user
fi
run_as_user() {
  set +e
  OUT=$("${as_user[@]}" timeout 120 "$user_kadro" "$@")
  STATUS=$?
  set -e
}
mkdir locked
echo "an earlier run's" >locked/f0000.bmp
[ ${#mine[@]} -eq 0 ] || "${mine[@]}" locked/f0000.bmp
chmod 555 locked
run_as_user clip.mp4 'locked/f%04d.bmp'
check_eq "status into a folder the user may not write to" 1 "$STATUS"
check_eq "lines into a folder the user may not write to" \
  "${start}Frame files not written: 1, the first locked/f0000.bmp! hr=0x80070005"$'\r\n'"locked/f0000.bmp: no permission to write in the folder locked/"$'\r' \
  "$(printed)"
check_eq "files in a folder the user may not write to" "f0000.bmp" "$(ls -A locked)"
check_eq "the earlier frame in it" "an earlier run's" "$(cat locked/f0000.bmp)"

mkdir oneway
[ ${#mine[@]} -eq 0 ] || "${mine[@]}" oneway
echo "not to be replaced" >oneway/f0005.bmp
chmod 444 oneway/f0005.bmp
run_as_user clip.mp4 'oneway/f%04d.bmp'
check_eq "status with a file the user may not replace" 1 "$STATUS"
check_eq "lines with a file the user may not replace" \
  "${start}Frame files not written: 1, the first oneway/f0005.bmp! hr=0x80070005"$'\r' "$(printed)"
check_eq "files with a file the user may not replace" "$(seq -f 'f%04g.bmp' 0 59)" "$(ls -A oneway)"
check_eq "the file the user may not replace" "not to be replaced" "$(cat oneway/f0005.bmp)"
