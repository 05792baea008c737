#!/usr/bin/env bash
# Builds the libraries that the Windows build of Kadro links statically
# (FFmpeg, dav1d, x264, libvpx, libwebp, libjpeg-turbo, SDL2, ISA-L) for x86_64-w64-mingw32, from
# Debian's own source packages, into a cache folder outside the clone, once
# per set of versions. Prints that folder (the prefix to build against) on
# its last line.
#
#   scripts/windows_deps.sh            # build what is missing, print the prefix
#   scripts/windows_deps.sh --print    # only print the prefix it would use
#
# KADRO_WINDOWS_CACHE overrides the cache's root
# (default ${XDG_CACHE_HOME:-$HOME/.cache}/kadro), JOBS the build's jobs.
set -euo pipefail

host=x86_64-w64-mingw32
root=${KADRO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kadro}
jobs=${JOBS:-$(nproc)}
packages=(ffmpeg dav1d x264 libvpx libwebp libjpeg-turbo libsdl2 libisal)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

# Source entries for the mirrors the machine already uses for its binary
# packages, so that `apt-get source` finds the same versions.
source_list=/etc/apt/sources.list.d/kadro-sources.sources
have_sources() { apt-get source --print-uris "${packages[0]}" >/dev/null 2>&1; }
if ! have_sources; then
  if [ ! -f "$source_list" ]; then
    from=/etc/apt/sources.list.d/debian.sources
    if [ ! -f "$from" ]; then
      echo "windows_deps: no $from to take the mirrors from; add deb-src entries and run again" >&2
      exit 1
    fi
    # Each deb stanza again as deb-src.
    sed -e 's/^Types:.*/Types: deb-src/' "$from" | "${sudo[@]}" tee "$source_list" >/dev/null
  fi
  "${sudo[@]}" apt-get update -qq
fi

# The version of each source package that `apt-get source` would fetch.
version_of() {
  apt-get source --print-uris "$1" 2>/dev/null | sed -n "s/^'[^']*' \\($1_[^ ]*\\)\\.dsc .*/\\1/p" | head -n 1
}
versions=()
for package in "${packages[@]}"; do
  v=$(version_of "$package")
  if [ -z "$v" ]; then
    echo "windows_deps: apt-get source knows no $package" >&2
    exit 1
  fi
  versions+=("${v#*_}")
done
# One folder per set of versions and of the recipe below: bump the recipe
# when a step changes what it builds.
recipe=3
key=$(printf '%s\n' "$recipe" "${versions[@]}" | sha256sum | cut -c1-12)
prefix=$root/windows-$key
if [ "${1:-}" = "--print" ]; then
  echo "$prefix"
  exit 0
fi
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

sources=$root/sources-$key
mkdir -p "$prefix" "$sources"
log=$sources/build.log
echo "windows_deps: building ${packages[*]} (${versions[*]}) for $host into $prefix; log in $log" >&2

# A library is built once: its stamp in the prefix says it is there, so a
# run that failed half-way goes on from the library that failed.
built() { [ -f "$prefix/.built-$1" ]; }
fetch() {
  rm -rf "${sources:?}/$1"
  mkdir -p "$sources/$1"
  (cd "$sources/$1" && apt-get source -qq "$1" >>"$log" 2>&1)
  find "$sources/$1" -maxdepth 1 -mindepth 1 -type d | head -n 1
}

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig
export PKG_CONFIG_PATH=
step() { echo "windows_deps: $1" >&2; }

# The C library's threads: winpthreads, as the program itself uses.
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib STRIP=$host-strip

# build PACKAGE WHAT STEPS...: fetches the source package and runs the
# steps in its folder, unless it is built already.
build() {
  local package=$1 what=$2
  shift 2
  built "$package" && return 0
  step "$what"
  local dir
  dir=$(fetch "$package")
  if ! (cd "$dir" && for each in "$@"; do eval "$each" || exit 1; done) >>"$log" 2>&1; then
    echo "windows_deps: $package failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    exit 1
  fi
  touch "$prefix/.built-$package"
}

# FFmpeg's own AV1 decoder decodes only through the graphics card's
# hardware: dav1d decodes AV1, as in Debian's FFmpeg on Linux.
cross_file=$sources/meson-cross.ini
cat >"$cross_file" <<EOF
[binaries]
c = '$CC'
cpp = '$CXX'
ar = '$AR'
strip = '$STRIP'
windres = '$host-windres'
pkgconfig = 'pkg-config'
[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
build dav1d "dav1d" \
  "meson setup build --cross-file='$cross_file' --prefix='$prefix' --libdir=lib --buildtype=release \
    --default-library=static -Denable_tools=false -Denable_tests=false -Denable_examples=false" \
  "ninja -C build -j $jobs install"

build x264 "x264" \
  "./configure --host=$host --cross-prefix=$host- --prefix='$prefix' --enable-static --disable-cli \
    --disable-opencl --disable-lavf --disable-swscale --disable-ffms --disable-gpac --disable-lsmash" \
  "make -j $jobs" "make install"

# FFmpeg decodes VP8 and VP9 itself: only VP9's encoder.
build libvpx "libvpx" \
  "CROSS=$host- ./configure --target=x86_64-win64-gcc --prefix='$prefix' --enable-static --disable-shared \
    --disable-examples --disable-tools --disable-docs --disable-unit-tests --disable-vp8 --disable-vp9-decoder" \
  "make -j $jobs" "make install"

build libwebp "libwebp" \
  "[ -x configure ] || ./autogen.sh" \
  "./configure --host=$host --prefix='$prefix' --enable-static --disable-shared --disable-gl --disable-sdl \
    --disable-png --disable-jpeg --disable-tiff --disable-gif --disable-wic" \
  "make -j $jobs" "make install"

# JPEG frames at a quality of the user's are libjpeg's. (Its CMake takes a relative
# library folder from the source folder, not from the prefix.)
build libjpeg-turbo "libjpeg-turbo" \
  "cmake -S . -B build -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=AMD64 -DCMAKE_C_COMPILER=$CC \
    -DCMAKE_RC_COMPILER=$host-windres -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX='$prefix' \
    -DCMAKE_INSTALL_LIBDIR='$prefix/lib' -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF" \
  "cmake --build build -j $jobs" "cmake --install build"

# The preview needs SDL's video alone; its joystick and sensor code would
# bring COM interface IDs of the system's that Kadro's host defines itself.
build libsdl2 "SDL2" \
  "./configure --host=$host --prefix='$prefix' --enable-static --disable-shared --disable-audio \
    --disable-joystick --disable-haptic --disable-sensor --disable-hidapi --disable-power" \
  "make -j $jobs" "make install"

build libisal "ISA-L" \
  "[ -x configure ] || ./autogen.sh" \
  "./configure --host=$host --prefix='$prefix' --enable-static --disable-shared" \
  "make -j $jobs" "make install"

# Every decoder, demuxer and parser, as a user may feed any video or
# picture; of the rest only what Kadro writes with. The assembly (nasm) is
# kept: swscale's converters with it round otherwise than without, and the
# frames must be the same on both systems.
encoders=libx264,libvpx_vp9,ffv1,gif,tiff,mjpeg,libwebp,targa,ppm,rawvideo,bmp,png
muxers=mp4,mov,matroska,webm,avi,gif,image2
filters=buffer,buffersink,palettegen,paletteuse,scale,format,null,transpose,hflip,vflip
build ffmpeg "FFmpeg" \
  "./configure --target-os=mingw32 --arch=x86_64 --cross-prefix=$host- --enable-cross-compile \
    --cc=$CC --cxx=$CXX --pkg-config=pkg-config --pkg-config-flags=--static --prefix='$prefix' \
    --enable-static --disable-shared --disable-programs --disable-doc --disable-debug \
    --disable-network --disable-autodetect --enable-zlib --enable-w32threads \
    --enable-gpl --enable-libdav1d --enable-libx264 --enable-libvpx --enable-libwebp \
    --disable-devices --disable-encoders --disable-muxers --disable-filters --disable-hwaccels \
    --enable-encoder=$encoders --enable-muxer=$muxers --enable-filter=$filters \
    --disable-protocols --enable-protocol=file,pipe" \
  "make -j $jobs" "make install"

rm -rf "$sources"
touch "$prefix/.complete"
echo "$prefix"
