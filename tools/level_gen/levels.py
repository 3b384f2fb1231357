"""The career levels: 20 ramp and 20 bump levels in each of the three worlds, built from one
difficulty number. A level's difficulty is its 0-based number plus 7 for each world before its
own, so LEVEL 1 of the desert plays like LEVEL 8 of the city, and LEVEL 1 of the snow like LEVEL 8
of the desert. Difficulty makes a level longer and narrower, with more and longer jumps, more
turns, more hurdles (slaloms whose hurdles close the middle of the road, so that a car driving
straight hits them) and more obstacle markers.

Jumps are sized for the gravity aid of the level cars (1.9 g in the air on ramp levels): a gap
takes at most 60 % of the range at the lip's target speed, and every landing runs on well past
the touch-down of a launch 5 % faster than the target."""
import math

import gen

WORLDS = ["city", "desert", "snow"]
WORLD_STEP = 7  # difficulty added per world
LEVELS = 20
# Every level is longer than the one before it: a new jump or slalom every STEP of difficulty,
# and between those, GROWTH metres more straight per step (on bump levels twice: before the
# first slalom and before the finish).
STEP = 9
RAMP_GROWTH = 10
BUMP_GROWTH = 14


def growth(D, metres):
    return metres * (D % STEP)
VERGE = 2.0  # m of verge the game lays beside each side of a road
WEAVE = 4.2  # m of road a slalom gives per metre across from one hurdle to the next
LANDING_RUNOUT = 30.0  # m of road as wide as the landing after it
ACCEL0, TOP = 4.69, 43.6  # the checker's model of the sedan (m/s², m/s)

RAMP_NAMES = ["First Flight", "Double Hop", "Step Down", "Narrow Road", "Plank Run", "Long Leap",
              "Kicker Row", "Side Step", "Gap Line", "High Lip", "Drop Zone", "Long Haul",
              "Twin Gaps", "Hairpin Hop", "Skyline", "Steep Street", "Big Air", "Iron Planks",
              "Last Leap", "Grand Tour"]
BUMP_NAMES = ["Easy Weave", "Cones Ahead", "Corner", "Funnel", "Zigzag", "Tight Squeeze",
              "Long Slalom", "Gate Run", "Double Bend", "Barrier Maze", "Chicane", "Needle",
              "Snake Road", "Weave Tour", "Close Call", "Narrow Gates", "Switchback", "Barrier Alley",
              "Slalom King", "Gauntlet"]
WORLD_WORDS = {"city": "City", "desert": "Dune", "snow": "Frost"}


def straight(t, length, speed, from_speed=None, every=100.0):
    """A straight of `length` metres with a checkpoint at least every `every` metres, so that
    a respawn never sends the car far back."""
    while length > every * 1.2:
        t.road(every, speed, from_speed=from_speed)
        t.checkpoint()
        from_speed = None
        length -= every
    t.road(length, speed, from_speed=from_speed)


def runup(v_from, v_to):
    """Metres the model sedan needs to go from v_from to v_to km/h at full throttle."""
    v, d = v_from / 3.6, 0.0
    target = v_to / 3.6
    while v < target:
        a = ACCEL0 * (1 - (v / TOP) ** 2)
        v2 = min(math.sqrt(v * v + 2 * a * 0.5), target)
        d += 0.5
        v = v2
    return d


def predict_touchdown(lip_y, angle, v_kmh, gap, top, land_angle):
    """Distance past the gap's far edge where the car (root path) meets the landing surface,
    falling at the aided gravity."""
    v = v_kmh / 3.6
    vx, vy = v * math.cos(math.radians(angle)), v * math.sin(math.radians(angle))
    t = 0.0
    while t < 8:
        t += 0.002
        x = vx * t
        y = lip_y + vy * t - 0.5 * gen.JUMP_G * t * t
        if x >= gap:
            s = top - (x - gap) * math.tan(math.radians(land_angle))
            if y <= s:
                return x - gap
    return None


def jump(t, angle, v, gap, drop=1.0, land=7.5, width=None, margin=8.0):
    seg = 3.5 if v <= 80 else 4.0
    t.ramp(angle, v, seg=seg)
    lip_y = t.lip[1]
    fast = predict_touchdown(lip_y, angle, v * 1.05, gap, lip_y - drop, land)
    t.gap(gap)
    # The landing is as wide as the road and its verges (2 m each side), so that a car that
    # took off a little crooked still comes down on it.
    t.landing(drop, land, v, length=math.ceil(fast + margin), width=width or t.width + 2 * VERGE)


def jump_range(v_kmh, angle):
    v = v_kmh / 3.6
    return v * v * math.sin(math.radians(2 * angle)) / gen.JUMP_G


def obstacle_zone(t, speed, count, from_speed=None):
    """A wide stretch with obstacle markers on both sides of the line."""
    w = t.width
    length = 16.0 * count + 10
    t.road(length, speed, width=max(w, 8.0), from_speed=from_speed)
    for k in range(count):
        t.marker(3.3 if k % 2 == 0 else -3.3, back=length - 12 - 16 * k, big=(k % 3 == 2))


def ramp_level(world, n):
    D = n + WORLD_STEP * world
    # The road narrows with difficulty down to 6 m: a newcomer's car weaves a metre or so
    # either side of its line at jump speeds, and a 6 m road with its verges holds that.
    t = gen.Track(width=max(6.0, 8.0 - 0.1 * D))
    jumps = 1 + D // STEP
    turns = min(jumps, (D + 2) // 4)
    markers = 1 + D // 3
    zones = min(jumps, 1 + D // 6)
    t.lead_in()
    t.road(35 + 2 * D, 50)
    speed_before = 50.0
    turn_dir = 1 if (n + world) % 2 == 0 else -1
    for k in range(jumps):
        v = min(90.0, 70.0 + 0.6 * D + 2 * (k % 2))
        angle = min(20.0, 10.0 + 2.5 * ((D + 2 * k) // 6))
        share = min(0.6, 0.40 + 0.006 * D + 0.01 * k)
        gap = round(share * jump_range(v, angle), 1)
        drop = 2.0 if (D >= 4 and k % 2 == 1) else 1.0
        land = 5.0 if drop >= 2 else 7.5
        if markers > 0 and k < zones:
            zone = min(markers, 1 + D // 8, 4)
            obstacle_zone(t, speed_before, zone)
            markers -= zone
            t.checkpoint()
        if D >= 9 and k % 2 == 1:
            t.road(10, speed_before)
            t.road(30, speed_before, type_="plank", width=max(3.5, t.width - 1.5))
            t.road(4, speed_before)
            t.checkpoint()
        t.road(4, speed_before)
        t.checkpoint()
        # From a respawn at rest the car must reach the lip's speed.
        run = round(runup(0, v) * 1.15 + 10)
        t.road(run, v, from_speed=speed_before)
        jump(t, angle, v, gap, drop=drop, land=land)
        # A run-out as wide as the landing: a car that came down off its line (a crooked
        # take-off drifts a few metres in the air) has a second and more to steer back before
        # the road narrows, onto the verges of the road after it at worst.
        wide = t.width + 2 * VERGE
        t.road(10, v, width=wide)
        t.checkpoint(width=wide)
        t.road(LANDING_RUNOUT - 10, v, width=wide)
        if k < turns:
            r = max(16.0, 24.0 - 0.3 * D)
            vt = math.floor(math.sqrt(0.8 * gen.G * r) * 3.6 * 0.9)
            t.road(round(((v / 3.6) ** 2 - (vt / 3.6) ** 2) / 6 + 15), vt, from_speed=v)
            t.turn(r, turn_dir, vt)
            if D >= 12 and k % 2 == 0:
                t.road(8, vt)
                t.turn(r, -turn_dir, vt)
            else:
                turn_dir = -turn_dir
            t.road(12, vt + 5)
            t.checkpoint()
            speed_before = vt + 5
        else:
            t.road(round(((v / 3.6) ** 2 - (60 / 3.6) ** 2) / 6 + 15), 60, from_speed=v)
            speed_before = 60.0
    if markers > 0:
        obstacle_zone(t, speed_before, min(markers, 3))
    # Every level a little longer than the one before it.
    straight(t, 30 + growth(D, RAMP_GROWTH), 60, from_speed=speed_before)
    t.finish()
    name = f"{WORLD_WORDS[WORLDS[world]]} {RAMP_NAMES[n]}"
    notes = (f"Ramp level {n + 1} of the {WORLDS[world]} (difficulty {D}): {jumps} jumps, {turns} turns, "
             f"a {t.width:g} m road. Generated by tools/level_gen; jumps sized for the 1.9 g gravity aid.")
    return t, dict(index=n, name=name, notes=notes, start=40, family="ramp")


def slalom(t, count, speed, spacing):
    """Hurdles on alternate sides, each closing the middle of the road; the line weaves round
    them. A car driving straight down the middle hits every one. One road piece carries it all,
    so that no hurdle stands on a seam."""
    w = t.width
    o = w / 2 - 1.25          # the line's offset beside a hurdle
    # How far past the centre a hurdle reaches: always past it, and otherwise as far from the
    # line as the road allows (the car swings out of the line between hurdles).
    inner = max(0.25, o - 2.3)
    total = 12 + count * spacing + 14
    t.road(total, None)
    side = 1
    for k in range(count):
        back = total - 12 - spacing * (k + 0.5)
        t.offset_point(speed, -side * o, along=-back - 3.0)
        t.offset_point(speed, -side * o, along=-back + 5.0)
        if side > 0:
            t.hurdle(-inner, w / 2 - 0.3, back=back)
        else:
            t.hurdle(-(w / 2 - 0.3), inner, back=back)
        side = -side
    t.point(speed)


def gates(t, count, speed, spacing):
    """Pairs of hurdles at both edges: the car threads the gap between them."""
    w = t.width
    total = 10 + count * spacing + 12
    t.road(total, speed)
    for k in range(count):
        back = total - 10 - spacing * (k + 0.5)
        t.hurdle(-(w / 2 - 0.2), -2.3, back=back)
        t.hurdle(2.3, w / 2 - 0.2, back=back)


def bump_level(world, n):
    D = n + WORLD_STEP * world
    # Down to 7 m: past a hurdle a newcomer's car swings a metre or two wider than its line.
    t = gen.Track(width=max(7.0, 8.0 - 0.07 * D))
    groups = 1 + D // STEP
    turns = min(groups, (D + 1) // 4)
    markers = 1 + D // 3
    speed = min(46.0, 38.0 + 0.25 * D)
    # Hurdles come closer with difficulty, but the weave between two of them always takes at
    # least 4.2 m of road per metre across (a newcomer's car, a little late on each key, swings
    # wide of its line between two hurdles; at 3.6 m it ran onto the verge past the hurdle).
    o = t.width / 2 - 1.25
    spacing = round(max(19.0, 26.0 - 0.25 * D, 8.0 + WEAVE * 2 * o))
    t.lead_in()
    # Every level a little longer than the one before it: the slaloms tighten with difficulty,
    # and the straights grow by more than they lose.
    straight(t, 35 + min(50, 2 * D) + growth(D, BUMP_GROWTH), speed)
    turn_dir = 1 if (n + world) % 2 == 0 else -1
    tightened = 0  # metres the slaloms lost to closer hurdles, given back before the finish
    for k in range(groups):
        if markers > 0:
            zone = min(markers, 1 + D // 10, 4)
            obstacle_zone(t, speed, zone)
            markers -= zone
        t.checkpoint()
        # A slalom stays short enough for checkpoints before and after it to be at most 200 m apart.
        count = min(7, int(170 // spacing) - 1, 2 + (D + 2 * k) // 3)
        tightened += count * (26 - spacing)
        slalom(t, count, min(speed, 42.0 if t.width >= 6.5 else 38.0), spacing)
        t.checkpoint()
        if D >= 8 and k % 2 == 1:
            gates(t, 1 + D // 12, speed, 18.0)
            t.checkpoint()
        if k < turns:
            r = max(15.0, 22.0 - 0.25 * D)
            vt = math.floor(math.sqrt(0.8 * gen.G * r) * 3.6 * 0.85)
            t.road(20, min(vt, speed), from_speed=speed)
            t.turn(r, turn_dir, min(vt, speed))
            turn_dir = -turn_dir
            t.road(30, speed, from_speed=min(vt, speed))
        else:
            t.road(15, speed)
    if markers > 0:
        obstacle_zone(t, speed, min(markers, 3))
    t.checkpoint()
    straight(t, 30 + growth(D, BUMP_GROWTH) + tightened, 45, from_speed=speed)
    t.finish()
    name = f"{WORLD_WORDS[WORLDS[world]]} {BUMP_NAMES[n]}"
    notes = (f"Bump level {n + 1} of the {WORLDS[world]} (difficulty {D}): {groups} slaloms, {turns} turns, "
             f"a {t.width:g} m road. Generated by tools/level_gen.")
    return t, dict(index=n, name=name, notes=notes, start=25, family="bump")


def build_all(pars=None):
    """Every level: {(world, file name): (data, track)}; pars by (world, file name)."""
    out = {}
    for w, world in enumerate(WORLDS):
        for n in range(LEVELS):
            for make in (ramp_level, bump_level):
                t, meta = make(w, n)
                fname = f"{meta['family']}_{n + 1:02d}.json"
                par = (pars or {}).get((world, fname), 60)
                d = t.build(meta["index"], meta["name"], meta["notes"], par, meta["start"], meta["family"])
                out[(world, fname)] = (d, t)
    return out
