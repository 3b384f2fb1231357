#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, test and run.
# As root it runs apt-get itself; otherwise it prints the command to run.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git python3 clang-format-14
  libgtest-dev libgmock-dev libbenchmark-dev
  libglm-dev nlohmann-json3-dev
  libsqlite3-dev
  libbullet-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libimgui-dev libstb-dev
  libpng-dev libjpeg62-turbo-dev libcurl4-openssl-dev ca-certificates
  fonts-dejavu-core libfontconfig-dev
  appstream desktop-file-utils
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root: apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
