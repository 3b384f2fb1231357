"""Level generator for the ramp levels: builds pieces, driving line, checkpoints, fail volumes."""
import json, math

STEP = 2.5  # degrees per ramp segment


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
        pa = a0 - thick * sa + length / 2 * ca
        py = y0 - thick * ca - length / 2 * sa
        px, pz = self.at(pa)
        yaw = self.yaw % 360
        if yaw > 180:
            yaw -= 360
        p = {"type": type_, "position": [r3(px), r3(py), r3(pz)], "size": [r3(w), thick, r3(length)]}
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

    def finish(self, width=None):
        """The finish at the end of the line, on a last 10 m of road."""
        w = width or self.width
        yaw = self.yaw if self.yaw <= 180 else self.yaw - 360
        f = {"position": [r3(self.x), r3(self.y), r3(self.z)], "size": [r3(w), 4, 4]}
        if abs(yaw) > 1e-6:
            f["yaw"] = r3(yaw)
        self.box("road", 5, self.y - 0.5, [w, 0.5, 10])
        self.finish_box = f

    def build(self, index, name, notes, par, start_speed):
        line = [{"position": p, "speed": (s if s is not None else start_speed)} for p, s in self.line]
        # bounds of all pieces for the big fail volume
        xs, zs = [], []
        for p in self.pieces:
            r = max(p["size"][0], p["size"][2]) / 2
            xs += [p["position"][0] - r, p["position"][0] + r]
            zs += [p["position"][2] - r, p["position"][2] + r]
        x0, x1, z0, z1 = min(xs) - 20, max(xs) + 20, min(zs) - 20, max(zs) + 20
        fails = [{"position": [r3((x0 + x1) / 2), r3(self.min_y - 28), r3((z0 + z1) / 2)],
                  "size": [r3(math.ceil(x1 - x0)), 10, r3(math.ceil(z1 - z0))]}]
        for kind, (gx, gz), glen, w in self.fails:
            pass
        for j in self.jumps:
            gx, gz = j["landing_start"]
            lx, ly, lz, _, _ = j["lip"]
            cx, cz = (gx + lx) / 2, (gz + lz) / 2
            yaw = math.degrees(math.atan2(gx - lx, gz - lz))
            f = {"position": [r3(cx), r3(min(j["bottom"], 0) - 8), r3(cz)], "size": [12, 2, r3(j["gap"])]}
            if abs(yaw) > 1e-6 and abs(abs(yaw) - 180) > 1e-6:
                f["yaw"] = r3(yaw)
            fails.append(f)
        d = {"format": 1, "family": "ramp", "index": index, "name": name, "notes": notes,
             "par_time": par, "spawn": {"position": [0, 0.5, 0], "yaw": 0},
             "pieces": self.pieces, "checkpoints": self.checkpoints, "fail_volumes": fails,
             "finish": self.finish_box}
        if self.markers:
            d["obstacle_markers"] = self.markers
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
