#!/usr/bin/env bash
# Builds the game for web browsers into build/web/: index.html, siren-stunts.js, .wasm and
# .data (the packed assets). The libraries come from tools/web/build-deps.sh (built once, then
# cached outside the tree); the game's own sources are the desktop's, configured with emcmake.
#   tools/web/build.sh            build (installs what is missing when run as root)
#   SIREN_JOBS=N                  build jobs (default: up to 12)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

if [ "$(id -u)" -eq 0 ]; then bash tools/web/install-deps.sh; fi
# emscripten's optimiser loads acorn; Debian's node-acorn lives where another node will not look.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

jobs=${SIREN_JOBS:-$(nproc)}
[ "$jobs" -gt 12 ] && jobs=12
export SIREN_WEB_JOBS=$jobs

prefix="$(bash tools/web/build-deps.sh | tail -n1)"

cmake_dir=build/web-cmake
out=build/web
config=(-DCMAKE_BUILD_TYPE=Release -DSIREN_WEB_DEPS="$prefix" -DSIREN_WERROR=ON)
if command -v ccache >/dev/null 2>&1; then config+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
emcmake cmake -S . -B "$cmake_dir" "${config[@]}" >/dev/null
cmake --build "$cmake_dir" -j "$jobs" --target siren-stunts

mkdir -p "$out"
for f in siren-stunts.js siren-stunts.wasm siren-stunts.data; do
  cp "$cmake_dir/src/app/$f" "$out/$f"
done
cp tools/web/index.html "$out/index.html"
echo "web build: $root/$out"
