#!/usr/bin/env bash
# Runs a command inside a Debian root of another release, made with
# debootstrap from this machine's own Debian mirror:
#
#   debian_root.sh [--keep] [--copy PATH]... SUITE COMMAND...
#
# The command runs as root in /root/kadro, a fresh copy of this tree's files
# (tracked and new, not ignored) and of each PATH given with --copy (a file
# of the build, say). Roots are cached under ${XDG_CACHE_HOME:-~/.cache}/kadro
# (KADRO_ROOT_CACHE overrides it): a pristine one per suite, made once, and
# with --keep a working one that keeps what the command installed for the
# next run; without --keep the command gets a copy of the pristine root,
# removed afterwards. proc, sys and dev are mounted for the command and
# unmounted when it ends, however it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=$PWD
args=("$@")

usage() {
  echo "usage: $0 [--keep] [--copy PATH]... SUITE COMMAND..." >&2
  exit 2
}
keep=false
copies=()
while [ $# -gt 0 ]; do
  case $1 in
    --keep) keep=true ;;
    --copy)
      [ $# -ge 2 ] || usage
      copies+=("$2")
      shift
      ;;
    -*) usage ;;
    *) break ;;
  esac
  shift
done
[ $# -ge 2 ] || usage
suite=$1
shift

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "$0: debootstrap and chroot need root, and there is no sudo" >&2
    exit 1
  }
  exec sudo --preserve-env=XDG_CACHE_HOME,KADRO_ROOT_CACHE,KADRO_DEBIAN_MIRROR,JOBS "$0" "${args[@]}"
fi

# The mirror this machine's apt uses for Debian itself (not its security
# archive), from its deb822 sources or its sources.list.
mirror() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        uri = ""; plain = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { split($i, u, " "); uri = u[2] }
          if ($i ~ /^Suites:/) { n = split($i, s, " "); for (j = 2; j <= n; j++) if (s[j] !~ /[-\/]/) plain = 1 }
        }
        if (uri != "" && plain) { print uri; exit }
      }' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] || continue
    sed -E 's/\[[^]]*\]//' "$file" | awk '$1 == "deb" && $3 !~ /[-\/]/ { print $2; exit }'
  done
}
if [ -z "${KADRO_DEBIAN_MIRROR:-}" ]; then
  KADRO_DEBIAN_MIRROR=$(mirror | head -n 1)
  [ -n "$KADRO_DEBIAN_MIRROR" ] || {
    echo "$0: no Debian mirror in this machine's apt sources; set KADRO_DEBIAN_MIRROR" >&2
    exit 1
  }
fi

cache=${KADRO_ROOT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kadro}
pristine=$cache/$suite
mkdir -p "$cache"
if [ ! -e "$pristine/.kadro-complete" ]; then
  command -v debootstrap >/dev/null || apt-get install -y -qq --no-install-recommends debootstrap
  # Made aside and renamed when whole, so that an interrupted debootstrap is
  # never taken for a root.
  rm -rf "$pristine.partial"
  echo "debian_root: making a $suite root from $KADRO_DEBIAN_MIRROR in $pristine"
  debootstrap --variant=minbase "$suite" "$pristine.partial" "$KADRO_DEBIAN_MIRROR" >"$cache/$suite.log" 2>&1 || {
    tail -n 20 "$cache/$suite.log" >&2
    exit 1
  }
  touch "$pristine.partial/.kadro-complete"
  mv "$pristine.partial" "$pristine"
fi

mounted=()
scratch=
finish() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}"
  done
  # Never into a mount left behind (the machine's /dev).
  [ -z "$scratch" ] || rm -rf --one-file-system "$scratch"
}
trap finish EXIT
# A signal ends the script through its exit, and so through finish.
trap 'exit 1' INT TERM HUP
if $keep; then
  root=$cache/$suite-kept
  if [ ! -e "$root/.kadro-complete" ]; then
    rm -rf "$root"
    cp -a "$pristine" "$root.partial"
    mv "$root.partial" "$root"
  fi
else
  scratch=$(mktemp -d "$cache/$suite-fresh.XXXXXX")
  root=$scratch/root
  cp -a "$pristine" "$root"
fi

mount_in() {
  mkdir -p "$root$2"
  mount "${@:3}" "$1" "$root$2"
  mounted+=("$root$2")
}
mount_in proc /proc -t proc
mount_in sysfs /sys -t sysfs
mount_in /dev /dev --bind
mount_in /dev/pts /dev/pts --bind
mount_in tmpfs /dev/shm -t tmpfs
cp /etc/resolv.conf "$root/etc/resolv.conf"

rm -rf "$root/root/kadro"
mkdir -p "$root/root/kadro"
# A tracked file deleted in the tree is left out.
git ls-files -z --cached --others --exclude-standard |
  tar -C "$tree" -cf - --null --no-recursion --ignore-failed-read -T - 2>/dev/null | tar -C "$root/root/kadro" -xf -
for path in "${copies[@]}"; do
  mkdir -p "$root/root/kadro/$(dirname "$path")"
  cp -a "$path" "$root/root/kadro/$path"
done

chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  LANG=C.UTF-8 TERM="${TERM:-dumb}" CI="${CI:-}" /bin/sh -c 'cd /root/kadro && exec "$@"' sh "$@"
