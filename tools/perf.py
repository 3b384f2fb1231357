#!/usr/bin/env python3
"""Performance run of Siren Stunts in a real window.

Starts its own Xvfb at 1280x720, pins the game to two CPU cores with taskset, forces Mesa's
llvmpipe software rasteriser, and for each quality level plays: the start-up, the garage menu
left idle, then a ramp level driven by the autopilot (from its first frame: the countdown, the
drive and the finish line). The game logs every buffer swap
(--frame-log); this script turns the log into figures:

  start    exec -> first menu frame, less the 3 s hold of the start-up scene
  FPS      frames per wall second over the phase
  median, p95 of the frame times (ms), and stalls (frames over 100 ms)
  cores    process CPU seconds per wall second over the phase (all threads)
  idle     the garage from 4 s after it appeared (left alone: the game lowers its rate)
  RSS      resident memory at the end of the phase (MiB)

Each configuration runs --runs times; the table shows medians. Usage:

  tools/perf.py [--binary build/release/src/app/siren-stunts] [--runs 3] [--cores 4,5]
                [--quality 0 1 2] [--menu-seconds 20] [--drive-seconds 30] [--keep DIR]
                [--display-rate HZ]

The game paces itself to the display (Xvfb reports 60 Hz), so driving shows at most 60 FPS;
--display-rate 1000 lifts that to show how fast the frame really is (the garage keeps its own
30 FPS limit either way).
"""

import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HOLD_SECONDS = 3.0  # the start-up scene's hold before the menu loads
DRIVE_LEVEL = 2     # ramp level 3: countdown, about 26 s of driving, the finish
STALL_MS = 100.0
IDLE_SETTLE_SECONDS = 4.0  # the garage counts as left alone 3 s after its last input

PREPARE_SCRIPT = """wait 3.5
expect-scene DemoGlobalMap
click MenuCanvas/TOSPanel/Accept
set-pref 0_level_locked_{level} int 1
set-pref QualitySettings int {quality}
frames 2
"""

RUN_SCRIPT = """run 3.6
expect-scene DemoGlobalMap
mark menu
run {settle}
mark menu-idle
run {idle}
mark menu-end
click MenuCanvas/GarageScreen/Play
click MenuCanvas/LevelPanel/Ramps
frames 2
click MenuCanvas/LevelPanel/LevelsGrid/#{level}
run 1.5
expect-scene RampsScene
mark drive
run {drive}
mark drive-end
"""


def cpu_busy_sample(seconds=1.0):
    """Busy fraction of each CPU over `seconds`, from /proc/stat."""
    def read():
        out = {}
        with open("/proc/stat") as f:
            for line in f:
                if line.startswith("cpu") and line[3].isdigit():
                    parts = line.split()
                    values = list(map(int, parts[1:]))
                    idle = values[3] + values[4]
                    out[int(parts[0][3:])] = (sum(values), idle)
        return out
    a = read()
    time.sleep(seconds)
    b = read()
    busy = {}
    for cpu in a:
        total = b[cpu][0] - a[cpu][0]
        idle = b[cpu][1] - a[cpu][1]
        busy[cpu] = 1.0 - idle / total if total else 0.0
    return busy


def pick_cores():
    busy = cpu_busy_sample()
    allowed = sorted(os.sched_getaffinity(0))
    ranked = sorted(allowed, key=lambda c: busy.get(c, 1.0))
    return ranked[:2], busy


def start_xvfb():
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        proc.kill()
        sys.exit("perf: Xvfb did not start")
    return proc, ":" + number


def parse_log(path):
    frames, marks = [], {}
    with open(path) as f:
        for line in f:
            if line.startswith("f "):
                frames.append(float(line.split()[1]))
            elif line.startswith("m "):
                _, name, t, cpu, rss = line.split()
                marks.setdefault(name, (float(t), float(cpu), int(rss)))
    return frames, marks


def phase(frames, marks, begin, end):
    t0, cpu0, _ = marks[begin]
    t1, cpu1, rss = marks[end]
    inside = [t for t in frames if t0 <= t <= t1]
    deltas = [(b - a) * 1000.0 for a, b in zip(inside, inside[1:])]
    wall = t1 - t0
    if len(deltas) < 2:
        return None
    deltas.sort()
    median = statistics.median(deltas)
    p95 = deltas[min(len(deltas) - 1, int(round(0.95 * (len(deltas) - 1))))]
    return {
        "fps": len(deltas) / (inside[-1] - inside[0]),
        "median": median,
        "p95": p95,
        "p95x": p95 / median if median else 0.0,
        "stalls": sum(1 for d in deltas if d > STALL_MS),
        "cores": (cpu1 - cpu0) / wall,
        "rss": rss / 1024.0,
    }


def run_once(args, display, cores, quality, work):
    data = tempfile.mkdtemp(prefix="data-", dir=work)
    env = dict(os.environ)
    env.update({
        "DISPLAY": display, "SDL_VIDEODRIVER": "x11", "LIBGL_ALWAYS_SOFTWARE": "1",
        "GALLIUM_DRIVER": "llvmpipe", "SDL_AUDIODRIVER": "dummy", "vblank_mode": "0",
    })
    prepare = os.path.join(work, "prepare.siren")
    with open(prepare, "w") as f:
        f.write(PREPARE_SCRIPT.format(level=DRIVE_LEVEL, quality=quality))
    subprocess.run([args.binary, "--headless", "--seed", "1", "--data-dir", data, "--script", prepare],
                   env=env, check=True, stdout=subprocess.DEVNULL, timeout=120)
    script = os.path.join(work, "run.siren")
    with open(script, "w") as f:
        f.write(RUN_SCRIPT.format(settle=IDLE_SETTLE_SECONDS, idle=max(args.menu_seconds - IDLE_SETTLE_SECONDS, 1.0), drive=args.drive_seconds, level=DRIVE_LEVEL))
    log = os.path.join(work, f"frames-q{quality}-{time.time_ns()}.log")
    # No ads: an interstitial card over the level would be measured instead of the level.
    cmd = ["taskset", "-c", ",".join(map(str, cores)), args.binary, "--autoplay", "--seed", "1", "--ad-fill", "0",
           "--data-dir", data, "--quality", str(quality), "--frame-log", log, "--script", script]
    if args.display_rate:
        cmd += ["--display-rate", str(args.display_rate)]
    exec_time = time.time()
    proc = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          timeout=args.menu_seconds + args.drive_seconds + 180)
    if proc.returncode != 0:
        sys.exit(f"perf: the run failed ({proc.returncode}): {proc.stderr.strip()}")
    frames, marks = parse_log(log)
    menu_at = marks["scene:DemoGlobalMap"][0]
    first_menu_frame = next(t for t in frames if t >= menu_at)
    result = {
        "start": first_menu_frame - exec_time - HOLD_SECONDS,
        "menu": phase(frames, marks, "menu", "menu-end"),
        "idle": phase(frames, marks, "menu-idle", "menu-end"),
        "drive": phase(frames, marks, "drive", "drive-end"),
    }
    if not args.keep:
        shutil.rmtree(data, ignore_errors=True)
        os.remove(log)
    return result


def med(values):
    return statistics.median(values) if values else float("nan")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    default_binary = os.path.join(root, "build", "release", "src", "app", "siren-stunts")
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--binary", default=default_binary)
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--cores", help="two CPU numbers, e.g. 4,5 (default: the two least busy)")
    p.add_argument("--quality", type=int, nargs="+", default=[0, 1, 2])
    p.add_argument("--menu-seconds", type=float, default=20.0)
    p.add_argument("--drive-seconds", type=float, default=30.0)
    p.add_argument("--keep", help="keep data folders and frame logs in this folder")
    p.add_argument("--display-rate", type=int, help="tell the game the display's rate (Hz)")
    args = p.parse_args()
    if not os.access(args.binary, os.X_OK):
        sys.exit(f"perf: no game at {args.binary} (build it, or pass --binary)")
    for tool in ("Xvfb", "taskset"):
        if not shutil.which(tool):
            sys.exit(f"perf: {tool} is missing (apt-get install xvfb util-linux)")

    busy_before = cpu_busy_sample()
    if args.cores:
        cores = [int(c) for c in args.cores.split(",")]
    else:
        cores, _ = pick_cores()
    work = args.keep or tempfile.mkdtemp(prefix="siren-perf-")
    os.makedirs(work, exist_ok=True)
    xvfb, display = start_xvfb()
    results = {}
    try:
        for q in args.quality:
            results[q] = []
            for r in range(args.runs):
                res = run_once(args, display, cores, q, work)
                results[q].append(res)
                print(f"quality {q} run {r + 1}: start {res['start']:.3f} s, "
                      f"menu {res['menu']['fps']:.1f} FPS {res['menu']['cores']:.2f} cores "
                      f"(idle {res['idle']['fps']:.1f} FPS {res['idle']['cores']:.2f} cores), "
                      f"drive {res['drive']['fps']:.1f} FPS p95 {res['drive']['p95']:.1f} ms",
                      file=sys.stderr, flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    busy_after = cpu_busy_sample()

    with open("/proc/cpuinfo") as f:
        model = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "?")
    load = os.getloadavg()
    print(f"Machine: {model}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}; "
          f"game pinned to CPUs {','.join(map(str, cores))}; load average {load[0]:.1f}; "
          f"those CPUs {100 * busy_before.get(cores[0], 0):.0f}%/{100 * busy_before.get(cores[1], 0):.0f}% "
          f"busy before, machine {100 * statistics.mean(busy_after.values()):.0f}% busy after; "
          f"medians of {args.runs} runs" + (f"; display rate {args.display_rate} Hz" if args.display_rate else ""))
    print()
    print("| quality | driving FPS | driving median / p95 ms (p95 × median) | driving stalls > 100 ms "
          "| driving cores | garage FPS | garage cores | idle garage FPS / cores | start s "
          "| RSS menu / driving MiB |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for q, runs in results.items():
        d = [r["drive"] for r in runs]
        m = [r["menu"] for r in runs]
        i = [r["idle"] for r in runs]
        print(f"| {q} | {med([x['fps'] for x in d]):.1f} | {med([x['median'] for x in d]):.1f} / "
              f"{med([x['p95'] for x in d]):.1f} ({med([x['p95x'] for x in d]):.2f}) | "
              f"{med([x['stalls'] for x in d]):.0f} | {med([x['cores'] for x in d]):.2f} | "
              f"{med([x['fps'] for x in m]):.1f} | {med([x['cores'] for x in m]):.2f} | "
              f"{med([x['fps'] for x in i]):.1f} / {med([x['cores'] for x in i]):.2f} | "
              f"{med([r['start'] for r in runs]):.3f} | {med([x['rss'] for x in m]):.0f} / "
              f"{med([x['rss'] for x in d]):.0f} |")


if __name__ == "__main__":
    main()
