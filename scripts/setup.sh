#!/usr/bin/env bash
# Installs the Debian packages that Kadro's build, tests and benchmark need,
# only those that are missing.
set -euo pipefail

packages=(build-essential cmake pkg-config libgtest-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libsdl2-dev
  ffmpeg "$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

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
