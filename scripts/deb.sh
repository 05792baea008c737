#!/usr/bin/env bash
# `make deb`: the Debian package of a Release build made for it (BUILD, the
# build folder, configured with dpkg-buildflags and the prefix /usr), as
# build/kadro_<version>_<architecture>.deb: what `cmake --install` installs,
# stripped, the manual page compressed, the documentation Debian wants, and
# the libraries it needs as dpkg-shlibdeps finds them in the program.
# MAINTAINER ("Name <address>") is the last commit's author unless given.
#
#   deb.sh BUILD
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: $0 BUILD}

# The version is the build's own, from project() in CMakeLists.txt.
version=$(sed -n 's/^project(kadro VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || {
  echo "$0: no project(kadro VERSION ...) in CMakeLists.txt" >&2
  exit 1
}
arch=$(dpkg --print-architecture)
maintainer=${MAINTAINER:-$(git log -1 --format='%an <%ae>' 2>/dev/null || true)}
[ -n "$maintainer" ] || {
  echo "$0: set MAINTAINER to \"Name <address>\"" >&2
  exit 1
}
# The package's dates are the last commit's, so that it builds the same.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

work=$(mktemp -d "${TMPDIR:-/tmp}/kadro-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
umask 022
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null
gzip -9n "$stage/usr/share/man/man1/kadro.1"

docs=$stage/usr/share/doc/kadro
mkdir -p "$docs"
cat >"$docs/copyright" <<EOF
Kadro, a console program that converts between video files and picture
files.

Copyright $(date -u -d "@$SOURCE_DATE_EPOCH" +%Y) the Kadro developers.
The project has not chosen its license yet.
EOF
{
  echo "kadro ($version) unstable; urgency=medium"
  echo
  echo "  * Kadro $version."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n >"$docs/changelog.gz"

# dpkg-shlibdeps reads the package's names from a debian/control.
mkdir -p "$work/debian"
: >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O -e"$stage/usr/bin/kadro" | sed -n 's/^shlibs:Depends=//p')

mkdir "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<EOF
Package: kadro
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -ks --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Section: video
Priority: optional
Description: extracts the frames of a video, or makes a video of pictures
 Kadro is a console program that converts between video files and picture
 files: it writes the frames of a video (any that FFmpeg decodes) as BMP,
 PNG, TIFF, JPEG, WebP, TGA or PPM files, or assembles a numbered sequence
 of pictures into an AVI, MP4, Matroska, WebM or GIF video, or plays it on
 screen.
EOF
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# build/ holds one package, the last one made.
out=build/kadro_${version}_${arch}.deb
mkdir -p build
rm -f build/kadro_*.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" >/dev/null
echo "$out"
