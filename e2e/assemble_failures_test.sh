# Assembly runs that cannot work: each prints a clear line, fails, and
# leaves no AVI behind.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

make_bmps 'img%03d.bmp' 8 64x48 bgr24

run_kadro -framerate 0 'img*.bmp' out.avi
check_failed "-framerate 0" "frame rate 0" out.avi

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

run_kadro 'img*.bmp' missing/out.avi
check_failed "a folder that doesn't exist" \
  "FAILED in pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, T2BSTR(outAvi), &pMux, NULL)! hr=0x80070002" missing

# A picture cut short in the middle of the sequence ends the graph on its error.
head -c 1000 img000.bmp >img005.bmp
run_kadro 'img*.bmp' out.avi
check_failed "a damaged image mid-way" \
  $'FAILED in pEvent->WaitForCompletion(500, &EventCode)! hr=0x8004022f\r\nimg005.bmp: the file ends before its picture does (1000 of 9270 bytes)\r' out.avi
