# Assembly runs that cannot work: each prints a clear line, fails, and
# leaves no AVI behind, nor destroys one made before.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

make_bmps 'img%03d.bmp' 8 64x48 bgr24

while IFS='|' read -r rate line; do
  run_kadro -framerate "$rate" 'img*.bmp' out.avi
  check_failed "-framerate $rate" "$line"$'\r' out.avi
  check_eq "lines at -framerate $rate" "$line"$'\r' "$OUT"
done <<'RATES'
0|The frame rate 0 is not a finite number above 0.
10000000.5|The frame rate 10000000.5 is above 10000000: a video's clock counts in steps of 100 ns.
3e8|The frame rate 300000000 is above 10000000: a video's clock counts in steps of 100 ns.
RATES

# The first match is no picture.
echo "not a picture" >img.txt
run_kadro 'img*' out.avi
check_failed "a text file first" $'FAILED in pDet->put_Filename( T2BSTR(firstImage) )! hr=0x8004022f\r\nimg.txt: Invalid data found when processing input\r' out.avi
rm img.txt

# Named as a picture, but text: libavformat would open it as an image of unknown size.
mkdir fake
echo "not a picture" >fake/f0.bmp
run_kadro 'fake/f*.bmp' out.avi
check_failed "a text file named .bmp" $'FAILED in pDet->put_Filename( T2BSTR(firstImage) )! hr=0x8004022f\r\nfake/f0.bmp: no stream of it can be read\r' out.avi

# A BMP whose header claims a picture wider than any the services take.
mkdir absurd
cp img000.bmp absurd/a0.bmp
printf '\x41\x9c\x00\x00' | dd of=absurd/a0.bmp bs=1 seek=18 conv=notrunc status=none  # 40001 pixels wide
run_kadro 'absurd/a*.bmp' out.avi
check_failed "an absurd first image" \
  $'FAILED in pDet->put_Filename( T2BSTR(firstImage) )! hr=0x8004022f\r\nabsurd/a0.bmp: a picture of 40001 x 48 pixels, larger than can be read\r' out.avi

# An output that can't hold a file (a pipe, with or without a reader, or a
# device) is refused before a frame is made, and stays as it was; the null
# device takes the video and keeps nothing.
mkfifo pipe.avi
cat pipe.avi >/dev/null &
reader=$!
mkfifo lonely.avi
ln -s /dev/full full.avi
ln -s /dev/null null.avi
for output in pipe.avi lonely.avi full.avi; do
  run_kadro 'img*.bmp' "$output"
  check_eq "status with $output as output" 1 "$STATUS"
  check_eq "lines with $output as output" \
    $'FAILED in pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, T2BSTR(outAvi), &pMux, NULL)! hr=0x80070084\r\n'"$output: the output is a pipe, a socket or a device, not a file"$'\r' \
    "$OUT"
done
[ -p pipe.avi ] && [ -p lonely.avi ] && [ -L full.avi ] || fail "a refused output was changed"
kill "$reader" 2>/dev/null || true
run_kadro 'img*.bmp' null.avi
check_eq "status with the null device as output" 0 "$STATUS"
[ -c /dev/null ] || fail "the null device is no longer one"
rm pipe.avi lonely.avi full.avi null.avi

# Names refused before a frame is made, with the reason: longer than the
# file system takes, and a link in a shared folder (sticky, written by all,
# as /tmp) that another user made, which may point anywhere the user can
# write. The file it points to stays as it was.
long=$(printf 'y%.0s' $(seq 252)).avi
refused=("$long|800700ce|$long: the name is longer than its file system allows")
if [ "$(id -u)" = 0 ]; then
  mkdir -m 1777 shared
  echo secret >key
  chmod 600 key
  ln -s "$WORK/key" shared/out.avi
  chown -h 65534:65534 shared/out.avi
  refused+=("shared/out.avi|80070781|shared/out.avi: a link that another user made in a shared folder; it is not followed")
else
  echo "note: not root; another user's link is not tried" >&2
fi
for case in "${refused[@]}"; do
  IFS='|' read -r output code reason <<<"$case"
  run_kadro 'img*.bmp' "$output"
  check_eq "status with a refused name" 1 "$STATUS"
  check_eq "lines with a refused name" \
    "FAILED in pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, T2BSTR(outAvi), &pMux, NULL)! hr=0x$code"$'\r\n'"$reason"$'\r' "$OUT"
done
[ ! -e "$long" ] || fail "the long name was written"
if [ -e key ]; then
  check_eq "the file a refused link points to" "secret 600" "$(cat key) $(stat -c %a key)"
  rm -r shared key
fi

run_kadro 'img*.bmp' missing/out.avi
check_failed "a folder that doesn't exist" \
  "FAILED in pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, T2BSTR(outAvi), &pMux, NULL)! hr=0x80070003" missing

# A picture cut short in the middle of the sequence ends the graph on its
# error, naming it; the AVI of an earlier run stays as it was.
make_bmps 'img%03d.bmp' 3 64x48 bgr24
run_kadro 'img*.bmp' earlier.avi
cp earlier.avi out.avi
make_bmps 'img%03d.bmp' 8 64x48 bgr24
head -c 1000 img000.bmp >img005.bmp
run_kadro 'img*.bmp' out.avi
check_eq "status with a damaged image mid-way" 1 "$STATUS"
check_eq "lines with a damaged image mid-way" \
  $'FAILED in pEvent->WaitForCompletion(500, &EventCode)! hr=0x8004022f\r\nimg005.bmp: the file ends before its picture does (1000 of 9270 bytes)\r' \
  "$OUT"
cmp -s earlier.avi out.avi || fail "a failed run changed the AVI of an earlier one"
check_eq "files beside the sequence after a failed run" "earlier.avi out.avi" "$(ls ./*.avi | xargs -n1 basename | xargs)"

# A picture that its decoder reports damaged (ffmpeg says "EOI missing" or
# "bad vlc" of these) fails the run as a picture that doesn't decode does,
# naming it, whatever the video: a JPEG cut short or with a zeroed block,
# a PNG cut short. The video of an earlier run stays as it was.
cut_in_half() { truncate -s $(($(stat -c %s "$1") / 2)) "$1"; }
zero_block() { dd if=/dev/zero of="$1" bs=1 seek=$(($(stat -c %s "$1") / 2)) count=4096 conv=notrunc status=none; }
while IFS='|' read -r what ext damage code reason; do
  mkdir pics
  ffmpeg -nostdin -loglevel error -f lavfi -i testsrc2=size=320x240:rate=30 -frames:v 8 -q:v 3 -start_number 0 \
    "pics/s%03d.$ext" || fail "ffmpeg could not make the .$ext pictures"
  run_kadro -range 0 2 "pics/s*.$ext" earlier.mkv
  check_eq "status of the earlier .$ext video" 0 "$STATUS"
  "$damage" "pics/s005.$ext"
  for output in out.mkv out.mp4 out.gif; do
    cp earlier.mkv "$output"
    run_kadro "pics/s*.$ext" "$output"
    check_eq "status with $what mid-way into $output" 1 "$STATUS"
    check_eq "lines with $what mid-way into $output" \
      "FAILED in pEvent->WaitForCompletion(500, &EventCode)! hr=0x$code"$'\r\n'"pics/s005.$ext: $reason"$'\r' "$(printed)"
    cmp -s earlier.mkv "$output" || fail "$what: a failed run changed the $output of an earlier one"
    rm "$output"
  done
  rm -r pics earlier.mkv
done <<'DAMAGE'
a JPEG cut short|jpg|cut_in_half|80070570|the picture is damaged: its decoder patched over data it could not read
a JPEG with a zeroed block|jpg|zero_block|80070570|the picture is damaged: its decoder patched over data it could not read
a PNG cut short|png|cut_in_half|8004022f|not a picture that decodes
DAMAGE

# The output is one of the sequence's images, by its name or another.
mkdir eq
make_bmps 'eq/x.avi%d.bmp' 4 64x48 bgr24
ln eq/x.avi1.bmp eq/linked.avi
cp eq/x.avi1.bmp x.avi1.before
cp eq/x.avi2.bmp x.avi2.before
for output in eq/x.avi2.bmp eq/linked.avi; do
  run_kadro 'eq/x.avi*.bmp' "$output"
  check_eq "status with $output as output" 1 "$STATUS"
  check_eq "lines with $output as output" \
    $'FAILED in pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, T2BSTR(outAvi), &pMux, NULL)! hr=0x80070020\r\n'"$output: the output is one of the images being read"$'\r' \
    "$OUT"
done
cmp -s eq/x.avi1.bmp x.avi1.before || fail "an image linked as the output was changed"
cmp -s eq/x.avi2.bmp x.avi2.before || fail "an image named as the output was changed"

# Matches that the numbered sequence from the first does not hold: a stray
# copy that sorts first, a folder among the matches, names in hex or
# padded on the right. Nothing is made of them.
mkdir stray
make_bmps 'stray/s%04d.bmp' 10 64x48 bgr24
cp stray/s0003.bmp 'stray/s0000 (2).bmp'
mkdir dirs
make_bmps 'dirs/d%d.bmp' 5 64x48 bgr24
mkdir dirs/d5.bmp
make_clip twenty.mp4 -f lavfi -i testsrc=size=64x48:rate=30 -frames:v 20
mkdir hex padded
run_kadro twenty.mp4 'hex/f%x.bmp'
run_kadro twenty.mp4 'padded/f%-3d.bmp'
while IFS='|' read -r input first numbered; do
  run_kadro "$input" out.avi
  check_eq "status for $input" 1 "$STATUS"
  check_eq "lines for $input" \
    $'FAILED in pRenderEngine->ConnectFrontEnd()! hr=0x80070012\r\n'"$first: $numbered"$'\r' "$OUT"
  cmp -s earlier.avi out.avi || fail "$input changed the AVI of an earlier run"
done <<'CASES'
stray/s*.bmp|stray/s0000 (2).bmp|1 image numbered on from this one, 11 wanted
dirs/d*.bmp|dirs/d0.bmp|5 images numbered on from this one, 6 wanted
hex/f%x.bmp|hex/f0.bmp|14 images numbered on from this one, 20 wanted
padded/f%-3d.bmp|padded/f0  .bmp|10 images numbered on from this one, 20 wanted
CASES
