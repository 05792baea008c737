# make install puts the program and its manual page under DESTDIR and
# PREFIX, make uninstall takes exactly them away again, and groff reads the
# page without a warning.
here=$(dirname "$(realpath "$0")")
source "$here/lib.sh"
source_tree=$(dirname "$here")
root=$WORK/root

# The make under test is the source tree's own, not the one running the tests.
run_make() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C "$source_tree" "$@" \
    DESTDIR="$root" PREFIX=/usr KADRO="$KADRO" >make.log 2>&1 || fail "make $1: $(cat make.log)"
}

installed_files() {
  (cd "$root" 2>/dev/null && find . -type f | sort | xargs)
}

run_make install
check_eq "installed files" "./usr/bin/kadro ./usr/share/man/man1/kadro.1" "$(installed_files)"
cmp -s "$KADRO" "$root/usr/bin/kadro" || fail "the installed program is not $KADRO"
cmp -s "$source_tree/doc/kadro.1" "$root/usr/share/man/man1/kadro.1" || fail "the installed page is not doc/kadro.1"
check_eq "modes" "755 644" "$(stat -c %a "$root/usr/bin/kadro" "$root/usr/share/man/man1/kadro.1" | xargs)"

set +e
usage=$(timeout 60 "$root/usr/bin/kadro")
status=$?
set -e
check_eq "status of the installed program" 255 "$status"
check_eq "usage line 10" " Usage: Kadro [-range start end] [-framerate rate] input output        " \
  "$(printf '%s\n' "$usage" | sed -n 10p)"

warnings=$(groff -man -ww -z "$root/usr/share/man/man1/kadro.1" 2>&1) || fail "groff failed: $warnings"
check_eq "groff warnings" "" "$warnings"

run_make uninstall
check_eq "files left after uninstall" "" "$(installed_files)"
