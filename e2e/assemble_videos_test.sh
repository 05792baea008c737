# Videos chosen by the output's extension: H.264 in MP4 and QuickTime,
# lossless FFV1 in Matroska, VP9 in WebM, GIF, over a table of inputs. Each
# has the codec, profile, pictures and colour tags of its row, every image as
# a frame at the rate asked for, and plays to its last frame in GStreamer;
# the MKV's frames are the AVI's byte for byte, the MP4's and the GIF's as
# close to the images as ffmpeg's own H.264 and palettegen + paletteuse.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source "$here/assemble_lib.sh"

# psnr A B [OPTIONS]: the average PSNR of A's frames against B's in RGB, A
# decoded as its colour tags say (or as OPTIONS of the scaler say), with
# the scaler's exact rounding: its fast one costs a few levels of a colour.
psnr() {
  ffmpeg -nostdin -i "$1" -i "$2" \
    -lavfi "[0:v]scale=flags=accurate_rnd+full_chroma_int${3:-},format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" \
    -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p'
}
# at_least WHAT VALUE BOUND
at_least() {
  awk -v v="$2" -v b="$3" 'BEGIN { exit !(v != "" && v >= b) }' || fail "$1: $2, below $3"
}
# gst_frames FILE: the frames that GStreamer's decodebin delivers from FILE.
gst_frames() {
  gst-launch-1.0 -v filesrc location="$1" ! decodebin ! fakesink silent=false sync=false 2>&1 | grep -c 'chain' || true
}
# stream FILE: codec, profile, size, pixels, colour tags, average rate, frames.
stream() {
  ffprobe -v error -select_streams v:0 -count_frames -show_entries \
    stream=codec_name,profile,width,height,pix_fmt,color_range,color_space,color_primaries,avg_frame_rate,nb_read_frames \
    -of csv=p=0 "$1"
}

mkdir even odd alpha mixed photos png
make_bmps 'even/e%03d.bmp' 4 64x48 bgr24
make_bmps 'odd/o%03d.bmp' 4 67x45 bgr24
make_bmps 'alpha/a%03d.bmp' 4 64x48 bgra
make_bmps 'mixed/m%03d.bmp' 1 64x48 bgr24
make_bmps 'mixed/m%03d.bmp' 3 96x80 bgr24 1
make_clip 'photos/IMG_%04d.JPG' -f lavfi -i testsrc=size=67x45:rate=30 -frames:v 4 -pix_fmt yuvj420p -start_number 1
make_clip 'png/p%05d.png' -f lavfi -i testsrc=size=64x48:rate=30 -frames:v 4

# name input width,height (as encoded in 4:2:0)
inputs=(
  "even even/e%03d.bmp 64,48"
  "odd odd/o*.bmp 68,46"
  "alpha alpha/a%03d.bmp 64,48"
  "mixed mixed/m*.bmp 64,48"
  "photos photos/IMG_*.JPG 68,46"
  "png png/p%05d.png 64,48"
)
for line in "${inputs[@]}"; do
  read -r name input size <<<"$line"
  run_kadro -framerate 12.5 "$input" "$name.avi"
  check_eq "$name: the AVI" 0 "$STATUS"
  # The same frames, padded as the 4:2:0 videos pad them, for ffmpeg's own
  # H.264 (from 24-bit RGB, as it makes it of BMPs).
  w=$(ffprobe -v error -show_entries stream=width -of csv=p=0 "$name.avi")
  h=$(ffprobe -v error -show_entries stream=height -of csv=p=0 "$name.avi")
  ffmpeg -nostdin -loglevel error -i "$name.avi" \
    -vf "pad=${size%,*}:${size#*,},fillborders=right=$((${size%,*} - w)):bottom=$((${size#*,} - h)):mode=smear" \
    -pix_fmt bgr24 -c:v rawvideo "$name.padded.nut"
  ffmpeg -nostdin -loglevel error -i "$name.padded.nut" -pix_fmt yuv420p -c:v libx264 -crf 18 "$name.ffmpeg.mp4"
  ffmpeg -nostdin -loglevel error -i "$name.avi" -vf "split[a][b];[a]palettegen[p];[b][p]paletteuse" "$name.ffmpeg.gif"

  for video in mp4 mov mkv webm gif; do
    out="$name.$video"
    run_kadro -framerate 12.5 "$input" "$out"
    check_eq "$out status" 0 "$STATUS"
    case $video in
      mkv)
        check_eq "$out stream" "ffv1,unknown,$w,$h,bgr0,unknown,gbr,unknown,25/2,4" "$(stream "$out")"
        check_eq "$out frames" "$(frame_md5s "$name.avi" bgr24)" "$(frame_md5s "$out" bgr24)"
        ;;
      webm)
        check_eq "$out stream" "vp9,Profile 0,$size,yuv420p,tv,smpte170m,smpte170m,25/2,4" "$(stream "$out")"
        ;;
      gif)
        check_eq "$out stream" "gif,$w,$h,4" "$(ffprobe -v error -count_frames -show_entries \
          stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$out")"
        check_eq "$out delays" "8 8 8 8" "$(ffprobe -v error -show_entries packet=duration -of csv=p=0 "$out" | xargs)"
        ours=$(psnr "$out" "$name.avi")
        theirs=$(psnr "$name.ffmpeg.gif" "$name.avi")
        at_least "$out PSNR against ffmpeg's $theirs dB" "$ours" "$(awk -v t="$theirs" 'BEGIN { print t - 0.5 }')"
        ;;
      *)
        check_eq "$out stream" "h264,High,$size,yuv420p,tv,smpte170m,smpte170m,25/2,4" "$(stream "$out")"
        atoms=$(python3 -c 'import struct,sys
d=open(sys.argv[1],"rb").read(); i=0; names=[]
while i < len(d):
    n, t = struct.unpack(">I4s", d[i:i+8]); names.append(t.decode()); i += n if n else len(d)
print(" ".join(n for n in names if n in ("moov", "mdat")))' "$out")
        check_eq "$out index before the media data" "moov mdat" "$atoms"
        ours=$(psnr "$out" "$name.padded.nut")
        theirs=$(psnr "$name.ffmpeg.mp4" "$name.padded.nut")
        at_least "$out PSNR against ffmpeg's $theirs dB" "$ours" "$(awk -v t="$theirs" 'BEGIN { print t - 0.3 }')"
        ;;
    esac
    case $video in mp4 | mkv | webm) check_eq "$out in GStreamer" 4 "$(gst_frames "$out")" ;; esac
  done
done

# From 720 rows up the matrix is BT.709, and says so: a smooth 720p pattern
# comes back at 40 dB and more, some 15 dB less when decoded as BT.601.
# The images are read at ffmpeg's rate for them, 25, so that frames pair up.
mkdir hd
make_clip 'hd/h%03d.bmp' -f lavfi -i "color=size=1280x720:rate=25,format=rgb24,geq=r='128+90*sin((X+8*N)/150)':\
g='128+90*sin(Y/90+N/5)':b='128+90*sin((X+Y)/200)'" -frames:v 3 -pix_fmt bgr24 -start_number 1
for video in mp4 webm; do
  run_kadro -framerate 25 'hd/h%03d.bmp' "hd.$video"
  check_eq "hd.$video status" 0 "$STATUS"
  codec=$([ $video == mp4 ] && echo "h264,High" || echo "vp9,Profile 0")
  check_eq "hd.$video stream" "$codec,1280,720,yuv420p,tv,bt709,bt709,25/1,3" "$(stream "hd.$video")"
done
at_least "the 720p MP4's PSNR" "$(psnr hd.mp4 'hd/h%03d.bmp')" 40
wrong=$(psnr hd.mp4 'hd/h%03d.bmp' :in_color_matrix=bt601)
at_least "the 720p MP4's PSNR lost when decoded as BT.601" "$(awk -v w="$wrong" 'BEGIN { print 40 - w }')" 10
at_least "the 720p WebM's PSNR" "$(psnr hd.webm 'hd/h%03d.bmp')" 38

# The output's extension in any case, and rates as exact fractions.
make_bmps 'r%02d.bmp' 2 64x48 bgr24
# A GIF's delays are hundredths, each frame starting where its time falls.
make_bmps 'd%02d.bmp' 7 64x48 bgr24
run_kadro 'd*.bmp' d.GIF
check_eq "delays at 30 fps" "3 3 4 3 3 4 3" "$(ffprobe -v error -show_entries packet=duration -of csv=p=0 d.GIF | xargs)"
run_kadro -framerate 120 'd*.bmp' fast.gif
check_failed "a GIF at 120 fps" $'FAILED in pBuilder->RenderStream(NULL, NULL, pPin, NULL, pMux)! hr=0x8004022a\r\nfast.gif: a GIF shows at most 100 frames a second\r' fast.gif
for rate in "30 30/1 OUT.MP4" "23.976 24000/1001 a.M4V" "59.94 60000/1001 a.mp4" "29.97 30000/1001 a.Mkv" "7.5 15/2 a.WEBM" "24.5 49/2 a.mov"; do
  read -r given fraction name <<<"$rate"
  run_kadro -framerate "$given" 'r*.bmp' "$name"
  check_eq "rate $given in $name" "$fraction,2" "$(ffprobe -v error -count_frames -show_entries \
    stream=avg_frame_rate,nb_read_frames -of csv=p=0 "$name")"
done
run_kadro 'r*.bmp' OUT.AVI
check_avi "an AVI named in capitals" OUT.AVI 64 48 bgr24 30/1 2

# A failed run keeps the video of an earlier one; the output may not be
# one of the images.
cp even.mp4 earlier.mp4
head -c 1000 even/e000.bmp >even/e002.bmp
run_kadro 'even/e*.bmp' even.mp4
check_eq "status with a damaged image" 1 "$STATUS"
cmp -s earlier.mp4 even.mp4 || fail "a failed run changed the MP4 of an earlier one"
ln png/p00001.png png/linked.mkv
run_kadro 'png/p*' png/linked.mkv
check_eq "lines with an image as the output" \
  $'FAILED in pBuilder->SetOutputFileName(&CLSID_MatroskaMux, T2BSTR(outAvi), &pMux, NULL)! hr=0x80070020\r\npng/linked.mkv: the output is one of the images being read\r' \
  "$OUT"
run_kadro 'odd/o*.bmp' missing/out.webm
check_failed "a folder that doesn't exist" \
  "FAILED in pBuilder->SetOutputFileName(&CLSID_WebmMux, T2BSTR(outAvi), &pMux, NULL)! hr=0x80070003" missing

# Interrupted, a video is finished with the frames so far: it plays, holds
# as many frames as the last line says, and lasts as long as they do.
make_slow_sequence slow
for video in mp4 mkv gif; do
  interrupt_slow_assembly slow "slow.$video" -framerate 10
  kept=$KEPT
  check_eq "frames of an interrupted $video" "$kept" "$(count_frames "slow.$video")"
  [ "$video" == gif ] || check_eq "frames of an interrupted $video in GStreamer" "$kept" "$(gst_frames "slow.$video")"
  check_eq "duration of an interrupted $video" "$(awk -v k="$kept" 'BEGIN { printf "%.1f", k / 10 }')" \
    "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "slow.$video" | awk '{ printf "%.1f", $1 }')"
done
check_eq "temporary files after interrupted videos" "" "$(ls -A . | grep '^\.kadro' || true)"
