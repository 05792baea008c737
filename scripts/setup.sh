#!/usr/bin/env bash
# Installs what Kadro needs and is missing: `setup.sh` for the build, and
# `setup.sh test`, `setup.sh bench`, `setup.sh deb`, `setup.sh fuzz`,
# `setup.sh format` for what the tests, the benchmark, the Debian package,
# the fuzzers and the formatter need on top; `setup.sh windows` for the
# Windows build (mingw-w64, the tools that build its libraries from
# Debian's sources, and wine to run it). A library that pkg-config finds
# and a command on PATH count as present whoever installed them, so a
# machine with FFmpeg and SDL2 from elsewhere needs no apt-get; only what is
# really missing is installed, as Debian packages.
set -euo pipefail

# Each need: how to tell it is there, and the Debian package that brings it.
declare -a checks=() packages=()
need_command() { checks+=("command -v $1"); packages+=("$2"); }
need_library() { checks+=("pkg-config --exists $1"); packages+=("$2"); }

need_command cmake cmake
need_command c++ g++
need_command make make
need_command pkg-config pkg-config
# Libraries are looked for once pkg-config is there.
libraries=(libavformat:libavformat-dev libavcodec:libavcodec-dev libswscale:libswscale-dev
  libavutil:libavutil-dev libavfilter:libavfilter-dev sdl2:libsdl2-dev libisal:libisal-dev
  libjpeg:libjpeg-dev)
for job in "$@"; do
  case $job in
    test)
      libraries+=(gtest:libgtest-dev)
      need_command ffmpeg ffmpeg
      need_command ffprobe ffmpeg
      need_command groff groff-base
      checks+=("test -x /usr/bin/time")
      packages+=(time)
      # PIL reads the picture files back, as an independent reader.
      checks+=("/usr/bin/python3 -c 'import PIL'")
      packages+=(python3-pil)
      # An independent reader of the videos Kadro writes, with the decoders
      # of every container it makes.
      need_command gst-launch-1.0 gstreamer1.0-tools
      checks+=("gst-inspect-1.0 matroskademux" "gst-inspect-1.0 qtdemux" "gst-inspect-1.0 avdec_h264")
      packages+=(gstreamer1.0-plugins-good gstreamer1.0-plugins-good gstreamer1.0-libav)
      ;;
    bench)
      need_command ffmpeg ffmpeg
      checks+=("test -x /usr/bin/time")
      packages+=(time)
      ;;
    deb)
      need_command dpkg-shlibdeps dpkg-dev
      need_command dpkg-buildflags dpkg-dev
      need_command lintian lintian
      ;;
    fuzz)
      # Debian's clang comes with libFuzzer.
      need_command clang++ clang
      ;;
    format)
      need_command clang-format clang-format
      ;;
    windows)
      # mingw-w64's POSIX threads variant, which C++'s threads need.
      need_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
      need_command x86_64-w64-mingw32-gcc-posix gcc-mingw-w64-x86-64-posix
      checks+=("test -f /usr/x86_64-w64-mingw32/lib/libz.a")
      packages+=(libz-mingw-w64-dev)
      # The libraries' sources and their builds: apt-get source unpacks
      # with dpkg-source; x264, libvpx and FFmpeg assemble with nasm, ISA-L
      # with yasm on Windows; libwebp and ISA-L make their configure; dav1d
      # builds with meson.
      need_command dpkg-source dpkg-dev
      need_command meson meson
      need_command nasm nasm
      need_command yasm yasm
      need_command autoreconf autoconf
      need_command automake automake
      need_command libtoolize libtool
      need_command make make
      need_command wine wine
      checks+=("test -x /usr/lib/wine/wine64")
      packages+=(wine64)
      # GoogleTest's sources, built for Windows by the tests' build.
      checks+=("test -f /usr/src/googletest/CMakeLists.txt")
      packages+=(googletest)
      ;;
    *)
      echo "setup: unknown need '$job' (test, bench, deb, fuzz, format or windows)" >&2
      exit 2
      ;;
  esac
done

missing=()
add_missing() { [[ " ${missing[*]} " == *" $1 "* ]] || missing+=("$1"); }
for i in "${!checks[@]}"; do
  eval "${checks[$i]}" >/dev/null 2>&1 || add_missing "${packages[$i]}"
done
for library in "${libraries[@]}"; do
  if ! command -v pkg-config >/dev/null || ! pkg-config --exists "${library%%:*}"; then
    add_missing "${library#*:}"
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null; then
  echo "setup: missing ${missing[*]} (Debian package names); install them, or the libraries with their pkg-config files" >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  echo "setup: missing packages ${missing[*]}, and neither root nor sudo to install them" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
