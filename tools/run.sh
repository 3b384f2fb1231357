#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game. Arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# SIREN_JOBS=N builds with N jobs (on a shared machine), as tools/test.sh does; else up to 12.
source tools/jobs.sh
jobs=$(siren_jobs)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIREN_TESTS=OFF -DSIREN_BENCH=OFF
cmake --build build/release -j "$jobs" --target siren-stunts
exec build/release/src/app/siren-stunts "$@"
