#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the run need.
# Idempotent: apt-get runs only when something is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  clang libclang-rt-14-dev lld
  libsdl2-dev liblz4-dev libdeflate-dev libenet-dev
  libvorbis-dev libogg-dev libtheora-dev libsquish-dev libexpat1-dev
  libbullet-dev librecast-dev
  libgl-dev libegl-dev libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev libglm-dev libeigen3-dev
  zlib1g-dev libpng-dev libfreetype-dev fonts-dejavu-core
  libx11-dev xvfb xdotool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
