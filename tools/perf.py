#!/usr/bin/env python3
"""Performance run of Siren Stunts in a real window, over every scene the player can reach.

Starts its own Xvfb at 1280x720, pins the game to CPU cores with taskset, forces Mesa's llvmpipe
software rasteriser, and for each quality level plays one game process through the scenes. The
game picks llvmpipe's rasteriser threads itself as on a player's machine (one more than the
cores it may run on); --lp-threads N sets LP_NUM_THREADS instead (N = the cores is what Mesa
picks on its own):

  garage     the garage menu after the start, its first 4 s
  idle       the garage from 4 s on, left alone (the game lowers its rate: ~10 FPS by design)
  city       ramp level 3 of the first world, clicked in the level panel, the autopilot driving
  desert     ramp level 1 of the second world, clicked likewise
  snow       ramp level 1 of the third world
  bump       bump level 1 of the first world
  sunny, night, rainy   the three highways, the autopilot driving (the night one two-way)
  winter, dsrt-map, mountain, city-map   the four open maps, the car circling
  park       the free-roam stunt park, the car circling

The game logs every buffer swap (--frame-log) with its count of heap allocations so far; this
script turns the log into one table, a row per scene and quality level:

  FPS      frames per wall second over the scene's measured stretch (paced to the display)
  median, p95 of the frame times (ms), p95 / median, and stalls (frames over 100 ms)
  cores    process CPU seconds per wall second (all threads)
  RSS      resident memory at the end of the stretch (MiB)
  allocs   heap allocations per frame over the stretch (steady frames should make none)
  load     the longest frame (ms) from the click or scene change that opened the scene to the
           start of its stretch, and how many frames of that were over 33 ms
  start    exec -> first menu frame, less the 3 s hold of the start-up scene (garage row)

Usage:

  tools/perf.py [--binary build/release/src/app/siren-stunts] [--runs 1] [--cores 13,14]
                [--quality 0 1 2] [--scenes city sunny ...] [--seconds 20] [--quick]
                [--keep DIR] [--display-rate HZ] [--shader-cache DIR]

--quick measures the garage, the city level, the sunny highway and the snow map at quality 1
for 8 s each (about a minute and a half); the whole table (every scene at every quality level,
20 s each) takes about 20 minutes and wants a quiet machine. With --runs N each configuration
runs N times and the table shows medians.

The game paces itself to the display (Xvfb reports 60 Hz), so a scene shows at most 60 FPS;
--display-rate 1000 lifts that to show how fast the frame really is (the garage keeps its own
limit either way).

Mesa keeps what llvmpipe compiled in a shader cache on disk, and a shader found there costs a
few milliseconds at its first draw instead of tens: each game process starts with an empty cache
of its own (what a player's first run pays), unless --shader-cache DIR names a folder that the
runs share and keep (run twice to see a warm cache).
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
STALL_MS = 100.0
LOAD_FRAME_MS = 33.0
IDLE_SETTLE_SECONDS = 4.0  # the garage counts as left alone 3 s after its last input

# Stars enough to open every world, ramp level 3 of the first world unlocked, consent given.
PREPARE_SCRIPT = """wait 3.5
expect-scene DemoGlobalMap
click MenuCanvas/TOSPanel/Accept
set-pref 0_level_locked_2 int 1
set-pref QualitySettings int {quality}
""" + "".join(f"set-pref city_level_stars_{i} int 3\n" for i in range(20)) + \
    "".join(f"set-pref desert_level_stars_{i} int 3\n" for i in range(20)) + "frames 2\n"

# How each scene is reached from the one before. {name} is the scene's row name; each opens
# with a mark "open:NAME" just before the click or load that leaves for it, and the measured
# stretch lies between the marks NAME and NAME-end.
BACK_TO_GARAGE = """load-scene DemoGlobalMap
run 0.4
expect-scene DemoGlobalMap
"""


def level(world, family, cell, back=True):
    return (BACK_TO_GARAGE if back else "") + f"""click MenuCanvas/GarageScreen/Play
run 0.3
click MenuCanvas/LevelPanel/World{world}
run 0.2
click MenuCanvas/LevelPanel/{family}
run 0.3
mark open:{{name}}
click MenuCanvas/LevelPanel/LevelsGrid/#{cell}
run 1.5
expect-scene RampsScene
run {{settle}}
mark {{name}}
run {{seconds}}
mark {{name}}-end
"""


def roam(scene, before="", after=""):
    return before + f"""mark open:{{name}}
load-scene {scene}
run 1.5
expect-scene {scene}
key Up down
key Right down
run {{settle}}
mark {{name}}
run {{seconds}}
mark {{name}}-end
key Up up
key Right up
""" + after


def highway(scene, mode):
    return f"""set-pref SelectedModeIndex int {mode}
mark open:{{name}}
load-scene {scene}
run 1.5
expect-scene {scene}
run {{settle}}
mark {{name}}
run {{seconds}}
mark {{name}}-end
set-pref SelectedModeIndex int 0
"""


# In playing order: the levels first (reached through the garage's level panel), then the
# places a script loads straight away.
SCENES = {
    "city": ("ramp level 3, city", level(1, "Ramps", 2, back=False)),
    "desert": ("ramp level 1, desert", level(2, "Ramps", 0)),
    "snow": ("ramp level 1, snow", level(3, "Ramps", 0)),
    "bump": ("bump level 1, city", level(1, "Bumps", 0)),
    "sunny": ("HighwaySunny", highway("HighwaySunny", 0)),
    "night": ("HighwayNight, two-way", highway("HighwayNight", 1)),
    "rainy": ("HighwayRainy", highway("HighwayRainy", 0)),
    "winter": ("WinterScene", roam("WinterScene")),
    "dsrt-map": ("DesertScene", roam("DesertScene")),
    "mountain": ("MountainScene", roam("MountainScene")),
    "city-map": ("CityScene", roam("CityScene")),
    "park": ("stunt park (free roam)",
             roam("RampsScene", before="set-pref FREEROAM int 1\n", after="set-pref FREEROAM int 0\n")),
}
QUICK_SCENES = ["city", "sunny", "winter"]

MENU_SCRIPT = """run 3.6
expect-scene DemoGlobalMap
mark garage
run {settle}
mark garage-idle
run {idle}
mark garage-end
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
    """Frames as (time, allocations or None) and the first mark of each name."""
    frames, marks = [], {}
    with open(path) as f:
        for line in f:
            if line.startswith("f "):
                parts = line.split()
                frames.append((float(parts[1]), int(parts[2]) if len(parts) > 2 else None))
            elif line.startswith("m "):
                _, name, t, cpu, rss = line.split()
                marks.setdefault(name, (float(t), float(cpu), int(rss)))
    return frames, marks


def p95_of(sorted_deltas):
    return sorted_deltas[min(len(sorted_deltas) - 1, int(round(0.95 * (len(sorted_deltas) - 1))))]


def phase(frames, marks, begin, end):
    t0, cpu0, _ = marks[begin]
    t1, cpu1, rss = marks[end]
    inside = [f for f in frames if t0 <= f[0] <= t1]
    times = [f[0] for f in inside]
    deltas = [(b - a) * 1000.0 for a, b in zip(times, times[1:])]
    if len(deltas) < 2:
        return None
    allocs = None
    if inside[0][1] is not None and inside[-1][1] is not None:
        allocs = (inside[-1][1] - inside[0][1]) / len(deltas)
    deltas.sort()
    median = statistics.median(deltas)
    p95 = p95_of(deltas)
    return {
        "fps": len(deltas) / (times[-1] - times[0]),
        "median": median,
        "p95": p95,
        "p95x": p95 / median if median else 0.0,
        "stalls": sum(1 for d in deltas if d > STALL_MS),
        "cores": (cpu1 - cpu0) / (t1 - t0),
        "rss": rss / 1024.0,
        "allocs": allocs,
    }


def opening(frames, marks, begin, end):
    """The longest frame and the frames over 33 ms from the mark `begin` (just before the click
    or load) to `end`, counting from the last frame shown before the click."""
    if begin not in marks or end not in marks:
        return None
    t0, t1 = marks[begin][0], marks[end][0]
    before = [f[0] for f in frames if f[0] <= t0]
    times = ([before[-1]] if before else []) + [f[0] for f in frames if t0 < f[0] <= t1]
    deltas = [(b - a) * 1000.0 for a, b in zip(times, times[1:])]
    if not deltas:
        return None
    return {"worst": max(deltas), "over": sum(1 for d in deltas if d > LOAD_FRAME_MS)}


def game_env(display, cores, shader_cache, lp_threads=None):
    env = dict(os.environ)
    env.update({
        "DISPLAY": display, "SDL_VIDEODRIVER": "x11", "LIBGL_ALWAYS_SOFTWARE": "1",
        "GALLIUM_DRIVER": "llvmpipe", "SDL_AUDIODRIVER": "dummy", "vblank_mode": "0",
        "MESA_SHADER_CACHE_DIR": shader_cache,
    })
    env.pop("MESA_SHADER_CACHE_DISABLE", None)
    env.pop("LP_NUM_THREADS", None)
    if lp_threads:
        env["LP_NUM_THREADS"] = str(lp_threads)
    return env


def run_once(args, display, cores, quality, scenes, work):
    data = tempfile.mkdtemp(prefix="data-", dir=work)
    # Mesa keeps the shaders llvmpipe compiled in a cache on disk, so a game's first frames
    # cost what earlier runs left there: each process gets an empty cache of its own (a
    # player's first run) unless --shader-cache names one to share.
    cache = args.shader_cache or tempfile.mkdtemp(prefix="shader-cache-", dir=work)
    env = game_env(display, cores, cache, args.lp_threads)
    prepare = os.path.join(work, "prepare.siren")
    with open(prepare, "w") as f:
        f.write(PREPARE_SCRIPT.format(quality=quality))
    subprocess.run([args.binary, "--headless", "--seed", "1", "--data-dir", data, "--script", prepare],
                   env=env, check=True, stdout=subprocess.DEVNULL, timeout=120)
    script = os.path.join(work, "run.siren")
    settle = 1.0
    with open(script, "w") as f:
        f.write(MENU_SCRIPT.format(settle=IDLE_SETTLE_SECONDS,
                                   idle=max(args.menu_seconds - IDLE_SETTLE_SECONDS, 1.0)))
        for name in scenes:
            f.write(SCENES[name][1].format(name=name, settle=settle, seconds=args.seconds))
    log = os.path.join(work, f"frames-q{quality}-{time.time_ns()}.log")
    # No ads: an interstitial card over the level would be measured instead of the level.
    cmd = ["taskset", "-c", ",".join(map(str, cores)), args.binary, "--autoplay", "--seed", "1", "--ad-fill", "0",
           "--data-dir", data, "--quality", str(quality), "--frame-log", log, "--script", script]
    if args.display_rate:
        cmd += ["--display-rate", str(args.display_rate)]
    exec_time = time.time()
    proc = subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          timeout=args.menu_seconds + len(scenes) * (args.seconds + 15) + 180)
    if proc.returncode != 0:
        sys.exit(f"perf: the run failed ({proc.returncode}): {proc.stderr.strip()}")
    frames, marks = parse_log(log)
    menu_at = marks["scene:DemoGlobalMap"][0]
    first_menu_frame = next(t for t, _ in frames if t >= menu_at)
    result = {"start": first_menu_frame - exec_time - HOLD_SECONDS,
              "garage": phase(frames, marks, "garage", "garage-idle"),
              "idle": phase(frames, marks, "garage-idle", "garage-end")}
    for name in scenes:
        result[name] = phase(frames, marks, name, f"{name}-end")
        result["open:" + name] = opening(frames, marks, "open:" + name, name)
    if not args.keep:
        shutil.rmtree(data, ignore_errors=True)
        os.remove(log)
    if not args.shader_cache:
        shutil.rmtree(cache, ignore_errors=True)
    return result


def med(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def fmt(value, spec):
    return "–" if value is None else format(value, spec)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    default_binary = os.path.join(root, "build", "release", "src", "app", "siren-stunts")
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--binary", default=default_binary)
    p.add_argument("--runs", type=int, default=1)
    p.add_argument("--cores", help="CPU numbers, e.g. 4,5 (default: the two least busy)")
    p.add_argument("--quality", type=int, nargs="+", default=None)
    p.add_argument("--scenes", nargs="+", choices=list(SCENES), default=None)
    p.add_argument("--quick", action="store_true",
                   help=f"{', '.join(QUICK_SCENES)} and the garage at quality 1, 8 s each")
    p.add_argument("--menu-seconds", type=float, default=None, help="the garage's stretch")
    p.add_argument("--seconds", type=float, default=None, help="each scene's measured stretch")
    p.add_argument("--keep", help="keep data folders and frame logs in this folder")
    p.add_argument("--display-rate", type=int, help="tell the game the display's rate (Hz)")
    p.add_argument("--lp-threads", type=int,
                   help="llvmpipe's rasteriser threads (default: the game's choice, cores + 1)")
    p.add_argument("--shader-cache", help="Mesa's shader cache folder, kept and shared by the runs "
                   "(default: an empty one for each game process, as on a first run)")
    args = p.parse_args()
    if args.quick:
        args.quality = args.quality or [1]
        args.scenes = args.scenes or QUICK_SCENES
        args.seconds = args.seconds or 8.0
        args.menu_seconds = args.menu_seconds or 8.0
    args.quality = args.quality if args.quality is not None else [0, 1, 2]
    args.scenes = args.scenes if args.scenes is not None else list(SCENES)
    args.seconds = args.seconds or 20.0
    args.menu_seconds = args.menu_seconds or 20.0
    scenes = [s for s in SCENES if s in args.scenes]  # in playing order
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
    load_before = os.getloadavg()
    xvfb, display = start_xvfb()
    results = {}
    try:
        for q in args.quality:
            results[q] = []
            for r in range(args.runs):
                res = run_once(args, display, cores, q, scenes, work)
                results[q].append(res)
                print(f"quality {q} run {r + 1}: start {res['start']:.3f} s, " + ", ".join(
                    f"{n} {res[n]['fps']:.1f} FPS" for n in ["garage"] + scenes if res.get(n)),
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
    threads = (f"LP_NUM_THREADS={args.lp_threads}" if args.lp_threads
               else "rasteriser threads: the game's choice")
    print(f"Machine: {model}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}; "
          f"game pinned to CPUs {','.join(map(str, cores))} ({threads}); "
          f"load average {load_before[0]:.1f} before, {load[0]:.1f} after; those CPUs "
          + "/".join(f"{100 * busy_before.get(c, 0):.0f}%" for c in cores) +
          f" busy before, machine {100 * statistics.mean(busy_after.values()):.0f}% busy after; "
          f"{args.seconds:g} s a scene; medians of {args.runs} run(s)"
          + (f"; display rate {args.display_rate} Hz" if args.display_rate else "")
          + (f"; shader cache {args.shader_cache}" if args.shader_cache else
             "; an empty shader cache each run"))
    print()
    print("| scene | quality | FPS | median / p95 ms (p95 ÷ median) | stalls > 100 ms | cores "
          "| RSS MiB | allocations a frame | opening: longest frame ms (frames > 33 ms) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name in ["garage", "idle"] + scenes:
        for q, runs in results.items():
            d = [r[name] for r in runs if r.get(name)]
            if not d:
                print(f"| {name} | {q} | (not measured) | | | | | | |")
                continue
            o = [r.get("open:" + name) for r in runs if r.get("open:" + name)]
            opening_text = (f"{med([x['worst'] for x in o]):.0f} ({med([x['over'] for x in o]):.0f})"
                            if o else f"start {med([r['start'] for r in runs]):.3f} s"
                            if name == "garage" else "")
            print(f"| {name} | {q} | {med([x['fps'] for x in d]):.1f} | "
                  f"{med([x['median'] for x in d]):.1f} / {med([x['p95'] for x in d]):.1f} "
                  f"({med([x['p95x'] for x in d]):.2f}) | {med([x['stalls'] for x in d]):.0f} | "
                  f"{med([x['cores'] for x in d]):.2f} | {med([x['rss'] for x in d]):.0f} | "
                  f"{fmt(med([x['allocs'] for x in d]), '.2f')} | {opening_text} |")


if __name__ == "__main__":
    main()
