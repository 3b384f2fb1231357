#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: once in an optimised
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc)
[ "$jobs" -gt 12 ] && jobs=12

run_suite() {
    local dir=$1
    # Screenshot tests need a display for the X11 path; Xvfb gives one when none is there.
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
        xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    else
        ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    fi
}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$jobs"
run_suite build/release

if [ "${SIREN_SKIP_SANITIZERS:-0}" != "1" ]; then
    cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DSIREN_SANITIZE=ON -DSIREN_BENCH=OFF
    cmake --build build/asan -j "$jobs"
    ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_suite build/asan
fi
