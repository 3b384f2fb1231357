"""Writes the ramp levels assets/levels/ramp_0N.json from levels.py.

    python3 tools/level_gen/install.py [BUILD_DIR]     (default: build/release)

Par times are 1.25 times the model time that level_check (built with the tests in BUILD_DIR)
gives for each level, rounded up to 5 s. Prove the result with the shipped-levels test:
    build/release/tests/app/game_flow_tests --gtest_filter='Shipped*'
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen  # noqa: E402
import levels  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets", "levels")


def model_times(build_dir, built):
    """The level_check model time of each ramp level, staged beside the shipped files."""
    checker = os.path.join(build_dir, "tests", "content", "levels", "level_check")
    stage = tempfile.mkdtemp(prefix="siren-levels-")
    try:
        for f in os.listdir(ASSETS):
            shutil.copy(os.path.join(ASSETS, f), stage)
        for name, (data, _) in built.items():
            with open(os.path.join(stage, name), "w") as out:
                out.write(gen.dump(data))
        result = subprocess.run([checker, stage], capture_output=True, text=True)
        times = {}
        for line in (result.stdout + result.stderr).splitlines():
            m = re.match(r"ramp_0(\d)\.json\s+ramp\s+\d+\s+.*?\s+(\d+)\s+(\d+)\s+([\d.]+)\s+\d+", line)
            if m:
                times[int(m.group(1)) - 1] = float(m.group(4))
        return times
    finally:
        shutil.rmtree(stage, ignore_errors=True)


def main():
    build_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    times = model_times(build_dir, levels.build_all())
    pars = {i: int(math.ceil(1.25 * t / 5.0) * 5) for i, t in times.items()}
    for name, (data, _) in levels.build_all(pars).items():
        with open(os.path.join(ASSETS, name), "w") as out:
            out.write(gen.dump(data))
    print("par times:", pars)


if __name__ == "__main__":
    main()
