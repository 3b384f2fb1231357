#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game. Arguments go to the game;
# ./tools/run.sh --web builds the browser build instead and serves it on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
# --web: the browser build, served on this machine (port: SIREN_WEB_PORT, default 8080).
if [ "${1:-}" = "--web" ]; then
    bash tools/web/build.sh
    port=${SIREN_WEB_PORT:-8080}
    echo "Siren Stunts in the browser: http://127.0.0.1:$port/"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web
fi
bash tools/install-deps.sh
# SIREN_JOBS=N builds with N jobs (on a shared machine), as tools/test.sh does; else up to 12.
source tools/jobs.sh
jobs=$(siren_jobs)
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIREN_TESTS=OFF -DSIREN_BENCH=OFF
cmake --build build/release -j "$jobs" --target siren-stunts
exec build/release/src/app/siren-stunts "$@"
