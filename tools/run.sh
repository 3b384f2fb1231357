#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
[ "$jobs" -gt 12 ] && jobs=12
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIREN_TESTS=OFF -DSIREN_BENCH=OFF
cmake --build build/release -j "$jobs" --target siren-stunts
exec build/release/src/app/siren-stunts "$@"
