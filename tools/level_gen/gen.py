"""Level generator: builds pieces, driving line, checkpoints, hurdles and markers of a level.

The level cars carry a gravity aid (1.9 g on ramp levels, 2.0 g on bump levels): flights are
predicted and gaps sized with it. The solid ground under every level and its fail volume are
built by the game from the track's bounds, so levels list no fail volume of their own."""
import json, math

STEP = 2.5  # degrees per ramp segment
G = 9.81
JUMP_G = 1.9 * G  # the car in the air on a ramp level


def r3(x):
    v = round(x, 3)
    if abs(v - round(v)) < 1e-9:
        return int(round(v))
    return v


def tan(a):
    return math.tan(math.radians(a))


class Track:
    def __init__(self, width=8.0):
        self.x, self.z, self.y, self.yaw = 0.0, 0.0, 0.0, 0.0
        self.width = width
        self.pieces, self.line, self.checkpoints, self.fails = [], [], [], []
        self.markers = []
        self.hurdles = []
        self.jumps = []
        self.line.append(([0, 0, 0], None))
        self.s = 0.0
        self.min_y = 0.0

    # -- frame helpers
    def fwd(self):
        return (math.sin(math.radians(self.yaw)), math.cos(math.radians(self.yaw)))

    def right(self):
        return (math.cos(math.radians(self.yaw)), -math.sin(math.radians(self.yaw)))

    def at(self, along, side=0.0):
        f, r = self.fwd(), self.right()
        return (self.x + f[0] * along + r[0] * side, self.z + f[1] * along + r[1] * side)

    def box(self, type_, along_centre, y, size, extra_yaw=0.0, side=0.0, **kw):
        px, pz = self.at(along_centre, side)
        p = {"type": type_, "position": [r3(px), r3(y), r3(pz)], "size": [r3(s) for s in size]}
        yaw = (self.yaw + extra_yaw) % 360
        if yaw > 180:
            yaw -= 360
        if abs(yaw) > 1e-6:
            p["yaw"] = r3(yaw)
        p.update(kw)
        self.pieces.append(p)
        return p

    def advance(self, d):
        f = self.fwd()
        self.x += f[0] * d
        self.z += f[1] * d

    def point(self, speed, y=None, along=0.0):
        px, pz = self.at(along)
        self.line.append(([r3(px), r3(self.y if y is None else y), r3(pz)], speed))

    # -- pieces
    def road(self, length, speed=None, type_="road", width=None, from_speed=None):
        w = width or self.width
        if type_ == "plank":
            self.box("plank", length / 2, self.y - 0.3, [w, 0.3, length])
        else:
            self.box(type_, length / 2, self.y - 0.5, [w, 0.5, length])
        if speed is not None and from_speed is not None and abs(from_speed - speed) > 1e-6:
            # constant deceleration (or acceleration): speed squared changes linearly
            n = 8
            for k in range(1, n):
                f = k / n
                v = math.sqrt(from_speed ** 2 + (speed ** 2 - from_speed ** 2) * f)
                self.point(round(v, 1), along=length * f)
        self.advance(length)
        if speed is not None:
            self.point(speed)

    def ramp(self, angle, speed, seg=4.0):
        """A curved ramp: wedges whose angle grows by STEP up to `angle`; the road goes on under it."""
        n = int(round(angle / STEP))
        angles = [STEP * (i + 1) for i in range(n)]
        base = self.y
        total = seg * n
        self.box("road", total / 2, base - 0.5, [self.width, 0.5, total])
        y = base
        for i, a in enumerate(angles):
            h = seg * tan(a)
            if y - base > 1e-6:
                self.box("platform", seg / 2, base, [self.width, y - base, seg])
            self.box("ramp", seg / 2, y, [self.width, h, seg])
            self.advance(seg)
            y += h
            self.y = y
            if i == n - 1:
                self.point(speed, along=-0.5, y=y - 0.5 * tan(a))
            else:
                self.point(speed)
        self.lip = (self.x, self.y, self.z, angle, speed)

    def gap(self, length):
        self.gap_len = length
        self.gap_start = (self.x, self.z)
        self.advance(length)

    def slab(self, a0, y0, angle, length, thick=0.5, width=None, type_="platform", material=None):
        """A box tilted down by `angle` degrees along the heading, whose top face starts at
        (along a0, height y0) and runs `length` metres down the slope."""
        w = width or self.width
        sa, ca = math.sin(math.radians(angle)), math.cos(math.radians(angle))
        # The box runs 0.1 m further than its slope, so that rounding never opens a seam
        # between it and the piece after it.
        full = length + 0.1
        pa = a0 - thick * sa + full / 2 * ca
        py = y0 - thick * ca - full / 2 * sa
        px, pz = self.at(pa)
        yaw = self.yaw % 360
        if yaw > 180:
            yaw -= 360
        p = {"type": type_, "position": [r3(px), r3(py), r3(pz)], "size": [r3(w), thick, r3(full)]}
        if abs(angle) > 1e-9 or abs(yaw) > 1e-9:
            p["rotation"] = [r3(angle), r3(yaw), 0]
        if material:
            p["material"] = material
        self.pieces.append(p)
        return a0 + length * ca, y0 - length * sa

    def landing(self, drop, angle, speed, length, seg=4.0, width=None):
        """Descending landing from (lip - drop) at `angle` degrees for `length` metres (one tilted
        slab), then easing out by STEP per `seg` metres to flat."""
        w = width or self.width
        top = self.lip[1] - drop
        ease = []
        a = angle - STEP
        while a > 1e-6:
            ease.append(a)
            a -= STEP
        parts = [(angle, length)] + [(a, seg) for a in ease]
        along, y = 0.0, top
        self.point(speed, y=top - 0.5 * tan(angle), along=0.5 * math.cos(math.radians(angle)))
        for a, l in parts:
            along, y = self.slab(along, y, a, l, width=w, material="ramp")
            px, pz = self.at(along)
            self.line.append(([r3(px), r3(y), r3(pz)], speed))
        self.advance(along)
        self.y = y
        self.min_y = min(self.min_y, y)
        self.jumps.append({"lip": self.lip, "gap": self.gap_len, "top": top, "angle": angle,
                           "landing_start": self.gap_start, "bottom": y, "const_end": length})
        self.fails.append(("gap", self.gap_start, self.gap_len, w))

    def flat_landing(self, drop, length, speed, width=None):
        """A flat landing platform `drop` below the lip."""
        w = width or self.width
        top = self.lip[1] - drop
        self.min_y = min(self.min_y, top)
        self.y = top
        self.box("platform", length / 2, top - 0.5, [w, 0.5, length])
        self.point(speed, along=0.5)
        self.advance(length)
        self.jumps.append({"lip": self.lip, "gap": self.gap_len, "top": top, "angle": 0,
                           "landing_start": self.gap_start, "bottom": top})
        self.fails.append(("gap", self.gap_start, self.gap_len, w))

    def turn(self, radius, direction, speed, margin=2.0):
        """A 90 degree turn on a corner pad with walls on the outside. direction +1 right, -1 left."""
        w = self.width
        R = radius
        size = R + w / 2 + margin + 0.5
        # pad centre in the local frame: side from -(w/2+margin) to R+0.5 (mirrored for left)
        side_lo, side_hi = -(w / 2 + margin), R + 0.5
        along_lo, along_hi = -0.5, R + w / 2 + margin
        cs = direction * (side_lo + side_hi) / 2
        ca = (along_lo + along_hi) / 2
        self.box("platform", ca, self.y - 0.5, [size, 0.5, size], side=cs)
        # outer walls: across the far end, and along the outer side
        self.box("wall", along_hi - 0.25, self.y, [size, 1, 0.5], side=cs)
        self.box("wall", ca, self.y, [0.5, 1, size], side=direction * (side_lo + 0.25))
        # Rails that funnel every line across the pad onto the exit road: one across the inside
        # of the corner, from the approach's inner edge to the exit's inner edge (a car cutting
        # the corner slides along it onto the road), and a short one closing the outer corner
        # of the exit between the far wall and the exit's outer edge.
        self.rail((-0.5, w / 2), (R - w / 2, R + 0.5), (0.0, R), direction)
        self.rail((along_hi - 0.5, R + 0.5 - margin), (R + w / 2, R + 0.5), (along_hi, R + 0.5), direction)
        # line: 15 degree steps around the centre (R to the side)
        for k in range(1, 7):
            a = math.radians(15 * k)
            side = direction * (R - R * math.cos(a))
            along = R * math.sin(a)
            px, pz = self.at(along, side)
            self.line.append(([r3(px), r3(self.y), r3(pz)], speed))
        # new frame: at the end of the arc
        px, pz = self.at(R, direction * R)
        self.x, self.z = px, pz
        self.yaw = (self.yaw + 90 * direction) % 360

    def rail(self, p1, p2, towards, direction, thick=0.3, height=0.8, away=False):
        """A rail (a low wall) on the current surface from p1 to p2, each (along, side) in the
        frame with the side mirrored by `direction`. Its face toward the lane lies on the line
        p1-p2: the rail stands on the side of `towards` (or away from it, with `away`), and it
        stops short of both ends by its own thickness so that no end pokes into a road."""
        (a1, s1), (a2, s2) = p1, p2
        da, ds = a2 - a1, s2 - s1
        length = math.hypot(da, ds)
        ua, us = da / length, ds / length
        na, ns = -us, ua  # a normal of the line
        ta, ts = towards[0] - (a1 + a2) / 2, towards[1] - (s1 + s2) / 2
        if (na * ta + ns * ts) * (-1 if away else 1) < 0:
            na, ns = -na, -ns
        ma = (a1 + a2) / 2 + na * thick / 2
        ms = (s1 + s2) / 2 + ns * thick / 2
        yaw = math.degrees(math.atan2(us, ua)) * direction
        self.box("wall", ma, self.y, [thick, height, length - 2 * thick], extra_yaw=yaw,
                 side=direction * ms)

    def checkpoint(self, width=None):
        w = width or self.width
        yaw = self.yaw if self.yaw <= 180 else self.yaw - 360
        cp = {"position": [r3(self.x), r3(self.y), r3(self.z)], "size": [r3(w), 4, 2]}
        if abs(yaw) > 1e-6:
            cp["yaw"] = r3(yaw)
        self.checkpoints.append(cp)

    def marker(self, side, back=0.0, big=False):
        """An obstacle marker `side` metres right of the line, `back` metres before the current end."""
        px, pz = self.at(-back, side)
        m = {"position": [r3(px), r3(self.y), r3(pz)]}
        yaw = self.yaw if self.yaw <= 180 else self.yaw - 360
        if abs(yaw) > 1e-6:
            m["yaw"] = r3(yaw)
        if big:
            m["kind"] = "big"
        self.markers.append(m)

    def lead_in(self, length=10.0):
        self.box("road", -length / 2, self.y - 0.5, [self.width, 0.5, length])

    def finish(self, width=None, runout=60.0):
        """The finish at the end of the line, then a run-out of road long enough for a car
        braked at the finish to come to rest on the track, closed by a wall."""
        w = width or self.width
        yaw = self.yaw if self.yaw <= 180 else self.yaw - 360
        f = {"position": [r3(self.x), r3(self.y), r3(self.z)], "size": [r3(w), 4, 4]}
        if abs(yaw) > 1e-6:
            f["yaw"] = r3(yaw)
        self.box("road", runout / 2, self.y - 0.5, [w, 0.5, runout])
        self.box("wall", runout - 0.25, self.y, [w, 1, 0.5])
        self.finish_box = f

    def hurdle(self, side_lo, side_hi, back=0.0, depth=0.5, height=1.0):
        """A hurdle across the road from `side_lo` to `side_hi` metres right of the centre,
        `back` metres before the current end."""
        px, pz = self.at(-back, (side_lo + side_hi) / 2)
        h = {"position": [r3(px), r3(self.y), r3(pz)], "size": [r3(side_hi - side_lo), height, depth]}
        yaw = self.yaw if self.yaw <= 180 else self.yaw - 360
        if abs(yaw) > 1e-6:
            h["yaw"] = r3(yaw)
        self.hurdles.append(h)

    def offset_point(self, speed, side, along=0.0):
        px, pz = self.at(along, side)
        self.line.append(([r3(px), r3(self.y), r3(pz)], speed))

    def build(self, index, name, notes, par, start_speed, family="ramp"):
        line = [{"position": p, "speed": (s if s is not None else start_speed)} for p, s in self.line]
        d = {"format": 1, "family": family, "index": index, "name": name, "notes": notes,
             "par_time": par, "spawn": {"position": [0, 0.5, 0], "yaw": 0},
             "pieces": self.pieces, "checkpoints": self.checkpoints,
             "finish": self.finish_box}
        if self.markers:
            d["obstacle_markers"] = self.markers
        if self.hurdles:
            d["hurdles"] = self.hurdles
        d["driving_line"] = line
        return d


def dump(d):
    """Formats like the shipped files: one array element per line."""
    def j(v):
        return json.dumps(v, separators=(", ", ": "))
    out = ["{"]
    keys = list(d.keys())
    for i, k in enumerate(keys):
        comma = "," if i + 1 < len(keys) else ""
        v = d[k]
        if isinstance(v, list):
            out.append(f'  "{k}": [')
            for n, e in enumerate(v):
                out.append("    " + j(e) + ("," if n + 1 < len(v) else ""))
            out.append("  ]" + comma)
        else:
            out.append(f'  "{k}": {j(v)}{comma}')
    out.append("}")
    return "\n".join(out) + "\n"
