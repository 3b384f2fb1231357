#!/usr/bin/env bash
# Installs what is missing, checks that every module includes only what it stands on, builds
# with warnings as errors, and runs the whole test suite twice: once in an optimised build (then
# installs that build and plays the installed game) and once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
python3 tools/check_includes.py

# Developers and CI build with warnings as errors; ccache when there is one.
config=(-DSIREN_WERROR=ON)
if command -v ccache >/dev/null 2>&1; then config+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# SIREN_JOBS=N builds and tests with N jobs (on a shared machine); else up to 12.
source tools/jobs.sh
jobs=$(siren_jobs)

run_suite() {
    local dir=$1
    # Screenshot tests need a display for the X11 path; Xvfb gives one when none is there.
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
        xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    else
        ctest --test-dir "$dir" --output-on-failure -j "$jobs"
    fi
}

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo "${config[@]}"
cmake --build build/release -j "$jobs"
run_suite build/release
# The keyboard pilot's table of every level (written by the keyboard play tests).
cat build/release/tests/app/keyboard_play_*.txt
# And the newcomer pilot's.
cat build/release/tests/app/newcomer_play_*.txt
bash tests/install/install_test.sh build/release
# The browser build, played in headless chromium.
bash tools/web/test.sh

if [ "${SIREN_SKIP_SANITIZERS:-0}" != "1" ]; then
    cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DSIREN_SANITIZE=ON -DSIREN_BENCH=OFF "${config[@]}"
    cmake --build build/asan -j "$jobs"
    ASAN_OPTIONS=abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_suite build/asan
fi
