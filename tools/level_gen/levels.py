import gen, math, json, os, sys


def predict_touchdown(lip_y, angle, v_kmh, gap, top, land_angle, length=1000):
    """Distance past the gap's far edge where the car (root path) meets the landing surface."""
    v = v_kmh / 3.6
    vx, vy = v * math.cos(math.radians(angle)), v * math.sin(math.radians(angle))
    t = 0.0
    while t < 8:
        t += 0.002
        x = vx * t
        y = lip_y + vy * t - 4.905 * t * t
        if x >= gap:
            s = top - (x - gap) * math.tan(math.radians(land_angle))
            if y <= s:
                return x - gap
    return None


def jump(t, angle, v, gap, drop=1.0, land=7.5, seg=None, width=None, margin=7.0):
    """Ramp, gap and a landing sized for the design speed: the slab runs `margin` metres past
    the predicted touch-down of a launch 5 % faster than the target."""
    seg = seg or (3.5 if v <= 80 else 4.0)
    t.ramp(angle, v, seg=seg)
    lip_y = t.lip[1]
    fast = predict_touchdown(lip_y, angle, v * 1.05, gap, lip_y - drop, land)
    slow = predict_touchdown(lip_y, angle, v * 0.85, gap, lip_y - drop, land)
    t.gap(gap)
    length = math.ceil(fast + margin)
    t.landing(drop, land, v, length=length, width=width)
    t.jumps[-1]["pred"] = (slow, fast, length)


def level1():
    t = gen.Track(width=8.0)
    t.lead_in()
    t.road(100, 80)
    t.marker(-3.5, back=60)
    t.marker(3.5, back=40)
    jump(t, 10, 80, 11)
    t.road(30, 80)
    t.checkpoint()
    t.road(50, 60, from_speed=80)
    t.marker(3.5, back=20)
    t.finish()
    return t, dict(index=0, name="First Flight", start=40,
                   notes="One gentle 10 degree jump over an 11 m gap at 80 km/h onto a landing slope. Ramps rise in 2.5 degree steps so the car meets them without touching its body; landings are tilted slabs that run on well past the touch-down of a launch 5 % faster than the target; all sized for plain gravity.")


def level2():
    t = gen.Track(width=8.0)
    t.lead_in()
    t.road(100, 80)
    t.marker(3.5, back=40)
    jump(t, 12.5, 80, 13)
    t.road(10, 80)
    t.checkpoint()
    t.road(60, 85)
    jump(t, 12.5, 85, 15)
    t.road(20, 85)
    t.checkpoint()
    t.road(40, 60, from_speed=85)
    t.marker(-3.5, back=20, big=True)
    t.finish()
    return t, dict(index=1, name="Double Hop", start=42.5,
                   notes="Two 12.5 degree jumps: 13 m at 80 km/h, then 15 m at 85 km/h. Landing slopes 1 m under the lips. Ramps rise in 2.5 degree steps so the car meets them without touching its body; landings are tilted slabs that run on well past the touch-down of a launch 5 % faster than the target; all sized for plain gravity.")


def level3():
    t = gen.Track(width=8.0)
    t.lead_in()
    t.road(100, 85)
    t.marker(-3.5, back=50)
    jump(t, 15, 85, 16, drop=2.0, land=5.0)
    t.road(10, 85)
    t.checkpoint()
    t.road(48, 40, from_speed=85)
    t.turn(20, +1, 40)
    t.road(15, 50)
    t.checkpoint()
    t.road(60, 85)
    t.marker(-3.5, back=30, big=True)
    jump(t, 15, 85, 17, drop=2.0, land=5.0)
    t.road(15, 85)
    t.checkpoint()
    t.road(35, 50, from_speed=85)
    t.finish()
    return t, dict(index=2, name="Step Down", start=45,
                   notes="Two 15 degree jumps at 85 km/h onto landings 2 m under the lips (gaps 16 and 17 m), with a right turn of radius 20 m between them. Ramps rise in 2.5 degree steps so the car meets them without touching its body; landings are tilted slabs that run on well past the touch-down of a launch 5 % faster than the target; all sized for plain gravity.")


def level4():
    t = gen.Track(width=6.0)
    t.lead_in()
    t.road(100, 85)
    jump(t, 15, 85, 17)
    t.road(10, 85)
    t.checkpoint()
    t.road(31, 60, from_speed=85)
    t.road(40, 60, type_="plank", width=4.0)
    t.road(20, 40, from_speed=60)
    t.turn(20, -1, 40)
    t.road(15, 50)
    t.checkpoint()
    t.road(65, 90)
    jump(t, 15, 90, 19, drop=2.0, land=5.0)
    t.road(15, 90)
    t.checkpoint()
    t.road(30, 60, from_speed=90)
    t.finish()
    return t, dict(index=3, name="Narrow Road", start=47.5,
                   notes="A 6 m road. 15 degree jump of 17 m at 85 km/h, a 4 m plank, a left turn of radius 20 m, then a 15 degree jump of 19 m at 90 km/h onto a landing 2 m lower. Ramps rise in 2.5 degree steps so the car meets them without touching its body; landings are tilted slabs that run on well past the touch-down of a launch 5 % faster than the target; all sized for plain gravity.")


def level5():
    t = gen.Track(width=6.0)
    t.lead_in()
    t.road(90, 90)
    jump(t, 15, 90, 19)
    t.road(10, 90)
    t.checkpoint()
    t.road(39, 60, from_speed=90)
    t.road(30, 60, type_="plank", width=3.5)
    t.road(20, 38, from_speed=60)
    t.turn(18, +1, 38)
    t.road(6, 38)
    t.turn(18, -1, 38)
    t.road(15, 50)
    t.checkpoint()
    t.road(60, 90)
    jump(t, 17.5, 90, 21, drop=1.5, land=5.0)
    t.road(10, 90)
    t.checkpoint()
    t.road(27, 70, from_speed=90)
    t.road(30, 70, type_="plank", width=3.5)
    t.road(20, 50, from_speed=70)
    t.finish()
    return t, dict(index=4, name="Plank Run", start=45,
                   notes="6 m roads and 3.5 m planks. 15 degree jump of 19 m at 90 km/h, a plank, an S-bend of radius 18 m, a 17.5 degree jump of 21 m at 90 km/h onto a landing 1.5 m lower, a last plank. Ramps rise in 2.5 degree steps so the car meets them without touching its body; landings are tilted slabs that run on well past the touch-down of a launch 5 % faster than the target; all sized for plain gravity.")


def level6():
    t = gen.Track(width=6.0)
    t.lead_in()
    t.road(85, 90)
    jump(t, 17.5, 90, 22, land=5.0)
    t.road(5, 90)
    t.checkpoint()
    t.road(44, 90)
    jump(t, 20, 90, 24, drop=2.0, land=5.0)
    t.road(5, 90)
    t.checkpoint()
    t.road(39, 60, from_speed=90)
    t.road(25, 50, type_="plank", width=3.5)
    t.road(12, 40, from_speed=50)
    t.turn(20, +1, 40)
    t.road(15, 50)
    t.checkpoint()
    t.road(45, 85)
    jump(t, 17.5, 85, 21, land=5.0)
    t.road(20, 70, from_speed=85)
    t.finish()
    return t, dict(index=5, name="Long Leap", start=50,
                   notes="Three big jumps: 17.5 degrees and 22 m at 90 km/h, 20 degrees and 24 m at 90 km/h onto a landing 2 m lower, 17.5 degrees and 21 m at 85 km/h; a 3.5 m plank and a right turn of radius 20 m between. Ramps rise in 2.5 degree steps so the car meets them without touching its body; landings are tilted slabs that run on well past the touch-down of a launch 5 % faster than the target; all sized for plain gravity.")


ALL = [level1, level2, level3, level4, level5, level6]


def build_all(pars=None):
    out = {}
    for i, f in enumerate(ALL):
        t, meta = f()
        par = (pars or {}).get(i, 60)
        d = t.build(meta["index"], meta["name"], meta["notes"], par, meta["start"])
        out[f"ramp_0{i + 1}.json"] = (d, t)
    return out
