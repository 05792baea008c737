# Names in UTF-8 past Latin-1 (a CJK character, and one past U+FFFF that
# UTF-16 holds as two units) on the command line: the extraction reads the
# video and writes its frames under them, the manifest and the lines give
# them as they came, the sequence scan finds them by wildcard and by
# pattern, and the assembly writes its video under one. On Windows they
# come from the system's wide command line, converted to UTF-8 once.
source "$(dirname "$0")/lib.sh"
# wine makes the program's command line of its own arguments in the
# locale's encoding.
export LC_ALL=C.UTF-8

name=$'caf\xc3\xa9_\xe6\x97\xa5_\xf0\x9f\x8e\xac'
make_clip "$name.mp4" -f lavfi -i testsrc2=size=96x64:rate=30:duration=0.5 -c:v libx264 -pix_fmt yuv420p
mkdir "$name"
run_kadro -manifest "$name.csv" "$name.mp4" "$name/f%03d.bmp"
check_eq "extraction: status" 0 "$STATUS"
check_eq "extraction: lines" "Frame extraction from $name.mp4."$'\r\n'"Frame extraction complete."$'\r' "$(printed)"
check_eq "extraction: frames" "$(seq -f 'f%03g.bmp' 0 14)" "$(ls "$name")"
check_eq "extraction: pixels" "$(reference_md5s "$name.mp4")" "$(written_md5s "$name")"
check_eq "manifest: names" "$(seq -f "$name/f%03g.bmp" 0 14)" "$(tail -n +2 "$name.csv" | cut -d, -f1)"

run_kadro "$name/f*.bmp" "$name/$name.mp4"
check_eq "assembly by wildcard: status" 0 "$STATUS"
check_eq "assembly by wildcard: frames" 15 "$(count_frames "$name/$name.mp4")"
run_kadro -range 5 0 "$name/f%03d.bmp" "$name.avi"
check_eq "assembly by pattern: status" 0 "$STATUS"
check_eq "assembly by pattern: frames" 10 "$(count_frames "$name.avi")"

# A failure names the file and its folder as given.
run_kadro -range 0 1 "$name.mp4" "$name/$name/f%03d.bmp"
check_eq "missing folder: status" 1 "$STATUS"
check_eq "missing folder: lines" "Frame extraction from $name.mp4."$'\r\n'"Frame files not written: 1, the first \
$name/$name/f000.bmp! hr=0x80070003"$'\r\n'"$name/$name/f000.bmp: the folder $name/$name/ does not exist"$'\r' \
  "$(printed)"
