#!/usr/bin/env bash
# `make test-deb`: the Debian package as a user meets it. lintian finds no
# error in it (its warnings are shown); then, in a clean Debian 12 root made
# by debian_root.sh, `apt-get install ./kadro_*.deb` brings what it needs,
# kadro runs, `man kadro` shows its page, the demo's extraction writes every
# frame of the sample, and removing the package leaves nothing behind.
#
#   deb_check.sh PACKAGE
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ "${1:-}" != --inside ]; then
  deb=${1:?usage: $0 PACKAGE}
  [ -f "$deb" ] || fail "no package $deb"
  lintian --fail-on error --tag-display-limit 0 "$deb" || fail "lintian found errors in $deb"
  frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 \
    samples/testsrc2.mp4)
  exec scripts/debian_root.sh --copy "$deb" bookworm bash scripts/deb_check.sh --inside "$deb" "$frames"
fi

# Inside the root, as root.
deb=$2
frames=$3
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# man itself is no dependency of the package.
apt-get install -y -qq --no-install-recommends man-db >/dev/null
# Every file and folder of the system but the state that apt, dpkg and man
# keep of what happened (and /run, which the system empties at each start),
# and the copies of the user and group files that
# the libraries' packages leave when they add a system group.
system_files() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /root -o -path /var/cache \
    -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) -prune -o \
    \( -path /etc/shadow- -o -path /etc/gshadow- -o -path /etc/passwd- -o -path /etc/group- \) -o -print | sort
}
system_files >/tmp/before

apt-get install -y -qq "./$deb" >/dev/null || fail "apt-get could not install $deb"
set +e
usage=$(kadro)
status=$?
set -e
[ "$status" -eq 255 ] || fail "kadro without arguments: status $status, not 255"
grep -q "Usage: Kadro" <<<"$usage" || fail "kadro printed no usage screen: $usage"
page=$(man -P cat kadro 2>&1) || fail "man kadro: $page"
grep -q "extract the frames of a video" <<<"$page" || fail "man kadro shows no page of kadro: $page"
mkdir /tmp/frames
kadro samples/testsrc2.mp4 /tmp/frames/frame%03d.bmp || fail "the demo's extraction failed"
written=$(find /tmp/frames -name '*.bmp' | wc -l)
[ "$written" -eq "$frames" ] || fail "the demo's extraction wrote $written frames of $frames"

# With all that came in with it: what its libraries recommend too, which
# apt would keep for the system's own packages that recommend it as well.
apt-get purge -y -qq --autoremove -o APT::AutoRemove::RecommendsImportant=false kadro >/dev/null ||
  fail "apt-get could not remove kadro"
system_files >/tmp/after
changed=$(diff /tmp/before /tmp/after) || fail "installing and removing kadro changed: $changed"
echo "the package installs, runs and goes away whole in Debian $(cat /etc/debian_version)"
