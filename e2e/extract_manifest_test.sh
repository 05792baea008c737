# -manifest FILE lists each frame file written, in frame order, as ffprobe
# sees its frame: the name as written, its number, its time from the first
# frame, the container's own timestamp (pts_time; empty or null where there
# is none), its key flag and damage. CSV (RFC 4180) or JSON by the name.
# It appears whole however the run ends, short of kill -9, and lists the
# files that are there: after Ctrl-C the frames kept, after a failure those
# written.
source "$(dirname "$0")/lib.sh"

make_clip bframes.mp4 -f lavfi -i testsrc2=size=96x64:rate=30:duration=3 -g 25 -c:v libx264 -bf 2
make_clip edit.mp4 -ss 0.5 -i bframes.mp4 -c copy
make_clip raw.h264 -i bframes.mp4 -c copy
make_clip vfr.mkv -f lavfi -i testsrc2=size=96x64:rate=30:duration=3 -vf "setpts='if(lt(N,40),N,N*1.37)/30/TB'" \
  -fps_mode vfr -c:v libx264 -g 25

# The manifest ffprobe's frames give for the frame files in FOLDER, as CSV
# records with times to the microsecond: expected FILE FOLDER. A stream
# without timestamps (raw H.264) is timed by its count, at 30 fps.
expected() {
  ffprobe -v error -select_streams v:0 -show_entries frame=pts_time,key_frame -of csv=p=0 "$1" | awk NF |
    awk -F, -v folder="$2" '
      BEGIN { while ((("ls " folder) | getline name) > 0) { n = name; sub(/^f0*/, "", n); sub(/\..*$/, "", n); want[n + 0] = folder "/" name } }
      NR == 1 { first = $2 }
      (NR - 1) in want {
        stream = $2 == "N/A" ? "" : sprintf("%.6f", $2)
        time = sprintf("%.6f", $2 == "N/A" ? (NR - 1) / 30 : $2 - first)
        printf "%s,%d,%s,%s,%d,0\n", want[NR - 1], NR - 1, time, stream, $1
      }'
}

# Each field of two CSV texts' records the same, times within 2 us (both
# round a time in seconds: ffprobe from the timestamp, Kadro from 100 ns).
same_records() {
  [ "$(wc -l <<<"$1")" == "$(wc -l <<<"$2")" ] || return 1
  paste -d'|' <(echo "$1") <(echo "$2") | awk -F'|' '{
    split($1, a, ","); split($2, b, ",")
    for (i = 1; i <= 6; i++) {
      if (i == 3 || i == 4) { if ((a[i] == "") != (b[i] == "") || (a[i] - b[i])^2 > 4e-12) exit 1 }
      else if (a[i] != b[i]) exit 1
    }
  }'
}

for file in bframes.mp4 edit.mp4 raw.h264 vfr.mkv; do
  for rate in 30 7; do
    rm -rf out list.csv && mkdir out
    run_kadro -framerate "$rate" -manifest list.csv "$file" 'out/f%04d.png'
    check_eq "$file at $rate: status" 0 "$STATUS"
    check_eq "$file at $rate: header" "file,frame,time,stream_time,key,damaged" "$(head -1 list.csv | tr -d '\r')"
    grep -qv $'\r$' list.csv && fail "$file at $rate: a record without CR LF"
    records=$(tail -n +2 list.csv | tr -d '\r')
    same_records "$(expected "$file" out)" "$records" ||
      fail "$file at $rate: records differ from ffprobe's:"$'\n'"$records"$'\n'"$(expected "$file" out)"
    check_eq "$file at $rate: files" "$(ls out | sed 's|^|out/|')" "$(cut -d, -f1 <<<"$records")"
    [ "$file" != raw.h264 ] || check_eq "raw H.264: no stream time" "" "$(cut -d, -f4 <<<"$records" | sort -u)"
  done
done
mkdir keys
run_kadro -manifest keys.csv bframes.mp4 'keys/f%04d.bmp'
check_eq "keyframes of bframes.mp4" "0 25 50 75" "$(awk -F, '$5 == 1 {print $2}' keys.csv | xargs)"

# JSON: an array of objects with the same fields; names that need quoting
# in either form. Windows allows no " in a name (the unit test of the
# manifest checks its JSON escapes): there only CSV's comma.
if [ -n "${KADRO_WINDOWS:-}" ]; then folder='a,b c'; else folder='a,b "c"'; fi
mkdir "$folder"
run_kadro -time 1 1.2 -manifest list.JSON bframes.mp4 "$folder/f%04d.jpg"
check_eq "JSON status" 0 "$STATUS"
check_eq "JSON records" "$folder/f0030.jpg 30 1.000000 0 0
$folder/f0031.jpg 31 1.033333 0 0
$folder/f0032.jpg 32 1.066667 0 0
$folder/f0033.jpg 33 1.100000 0 0
$folder/f0034.jpg 34 1.133333 0 0
$folder/f0035.jpg 35 1.166667 0 0" "$(/usr/bin/python3 -c '
import json, sys
for r in json.load(open("list.JSON")):
    print(r["file"], r["frame"], "%.6f" % r["time"], r["key"], r["damaged"])')"
run_kadro -time 1 1.1 -manifest quoted.csv bframes.mp4 "$folder/g%04d.bmp"
check_eq "CSV quoting" "$folder/g0030.bmp|$folder/g0031.bmp|$folder/g0032.bmp" "$(/usr/bin/python3 -c '
import csv
print("|".join(r["file"] for r in csv.DictReader(open("quoted.csv", newline=""))))')"

# After a failure, the frames written; frame 5 can't be written.
mkdir failed failed/f0005.bmp
run_kadro -manifest failed.csv bframes.mp4 'failed/f%04d.bmp'
check_eq "failure: status" 1 "$STATUS"
check_eq "failure: files listed" "$(ls failed | grep -v f0005 | sed 's|^|failed/|')" \
  "$(tail -n +2 failed.csv | cut -d, -f1)"

# After Ctrl-C, the frames kept.
make_clip one.mp4 -f lavfi -i testsrc2=size=1280x720:rate=30:duration=1 -c:v libx264 -preset ultrafast
make_clip long.mp4 -stream_loop 19 -i one.mp4 -c copy
mkdir stopped
start_kadro log -manifest stopped.json long.mp4 'stopped/f%04d.bmp'
wait_for "the first frame file" compgen -G "stopped/*.bmp" >/dev/null
kill -INT "$PID"
finish_kadro log
check_eq "Ctrl-C: status" "$INTERRUPTED" "$STATUS"
check_eq "Ctrl-C: files listed" "$(ls stopped | sed 's|^|stopped/|')" "$(/usr/bin/python3 -c '
import json
for r in json.load(open("stopped.json")): print(r["file"])')"
[ "$(ls stopped | wc -l)" -lt 600 ] || fail "Ctrl-C did not stop the extraction"

# Other names are refused before any work.
mkdir refused
for name in list.txt list missing/list.csv; do
  run_kadro -manifest "$name" bframes.mp4 'refused/f%04d.bmp'
  check_eq "-manifest $name: status" 1 "$STATUS"
done
check_eq "refused: files" "" "$(ls refused)"
check_eq "refused: lines" "The manifest's folder missing/ does not exist."$'\r' "$OUT"

# The damaged column of a damaged clip: 1 on exactly the files that the run
# counts as written from damaged data (as many as its line says, from the
# first one it names), 0 on every other.
make_noise noise.raw 64
make_clip clean.mp4 -f lavfi -i testsrc2=size=320x240:rate=30:duration=3 -g 30 -c:v libx264 -bf 0
IFS=, read -r size pos < <(ffprobe -v error -select_streams v:0 -show_entries packet=size,pos -of csv=p=0 clean.mp4 |
  sed -n 40p)
cp clean.mp4 damaged.mp4
dd if=noise.raw of=damaged.mp4 bs=1 seek=$((pos + size / 2)) count=16 conv=notrunc status=none
mkdir damaged
run_kadro -manifest damaged.csv damaged.mp4 'damaged/f%03d.bmp'
check_eq "damaged clip: status" 1 "$STATUS"
line=$(grep "^Frame files written from damaged data: " <<<"$OUT" | tr -d '\r') || fail "no frame counted damaged: $OUT"
count=${line#*: }
count=${count%%,*}
first=${line##* }
check_eq "damaged clip: files marked damaged" "$(ls damaged | awk -v first="${first##*/}" '$0 >= first' |
  head -n "$count" | sed 's|^|damaged/|')" "$(tr -d '\r' <damaged.csv | awk -F, 'NR > 1 && $6 == 1 { print $1 }')"
check_eq "damaged clip: files marked undamaged" $(($(ls damaged | wc -l) - count)) \
  "$(tr -d '\r' <damaged.csv | awk -F, 'NR > 1 && $6 == 0' | wc -l)"
