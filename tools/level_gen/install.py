"""Writes the career levels assets/levels/<world>/{ramp,bump}_NN.json from levels.py.

    python3 tools/level_gen/install.py [BUILD_DIR]     (default: build/release)

Par times are 1.25 times the model time that level_check (built with the tests in BUILD_DIR)
gives for each level, rounded up to 5 s. Prove the result with the level checks and the
autopilot's plays:
    BUILD_DIR/tests/content/levels/level_check assets/levels
    ctest --test-dir BUILD_DIR -R LevelPlay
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
ROW = re.compile(r"^(\S+\.json)\s+(ramp|bump)\s+\d+\s+.*?\s+(\d+)\s+(\d+)\s+([\d.]+)\s+\d+\s+\d+\s+\d+\s+(ok|PROBLEMS)")


def write(folder, built):
    for (world, name), (data, _) in built.items():
        os.makedirs(os.path.join(folder, world), exist_ok=True)
        with open(os.path.join(folder, world, name), "w") as out:
            out.write(gen.dump(data))


def model_times(build_dir, built):
    """The level_check model time of each level, from a staged copy."""
    checker = os.path.join(build_dir, "tests", "content", "levels", "level_check")
    stage = tempfile.mkdtemp(prefix="siren-levels-")
    try:
        write(stage, built)
        times = {}
        for world in levels.WORLDS:
            result = subprocess.run([checker, os.path.join(stage, world)], capture_output=True, text=True)
            for line in result.stdout.splitlines():
                m = ROW.match(line)
                if m:
                    times[(world, m.group(1).split("/")[-1])] = float(m.group(5))
        return times
    finally:
        shutil.rmtree(stage, ignore_errors=True)


def main():
    build_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release"))
    times = model_times(build_dir, levels.build_all())
    pars = {k: int(math.ceil(1.25 * t / 5.0) * 5) for k, t in times.items()}
    for world in levels.WORLDS:
        shutil.rmtree(os.path.join(ASSETS, world), ignore_errors=True)
    write(ASSETS, levels.build_all(pars))
    print(f"{len(pars)} levels written")


if __name__ == "__main__":
    main()
