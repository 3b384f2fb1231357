/*
 * Moves a fixed set of streaks through a box centred on the followed object, reusing those that
 * leave it. on_start scatters them through the whole box, round the origin if follow is empty;
 * on_update leaves them still without it.
 */
#include "race/rain_shower.h"

#include "platform/scene/transform.h"

namespace siren {

void RainShower::on_start() {
    Random& r = engine().random();
    const Vec3 c = follow ? follow->transform().position() : Vec3{0.0f};
    for (auto& d : drops)
        if (d)
            d->transform().set_position(c + Vec3{r.range(-radius, radius),
                                                 r.range(-height * 0.5f, height * 0.5f),
                                                 r.range(-radius, radius)});
}

void RainShower::on_update() {
    if (!follow) return;
    const Vec3 c = follow->transform().position();
    const float dt = engine().time().delta_time;
    Random& r = engine().random();
    // One displacement serves all drops: at 0.02 s the default settings give (0.03, -0.32, -0.04).
    const Vec3 step = (wind + Vec3{0.0f, -fall_speed, 0.0f}) * dt;
    for (auto& d : drops) {
        if (!d) continue;
        Transform& t = d->transform();
        Vec3 p = t.position() + step;
        // Keep the streak inside the box round the camera: wrap across it, start again on top.
        if (p.y < c.y - height * 0.5f)
            p = {c.x + r.range(-radius, radius), c.y + height * 0.5f,
                 c.z + r.range(-radius, radius)};
        // Shifts by a full box width: with the camera at x = 0 and radius 26, a drop at -26.5
        // moves to 25.5. Each side wraps once per update, so after a long camera jump drops need
        // several updates to catch up.
        if (p.x < c.x - radius) p.x += 2.0f * radius;
        if (p.x > c.x + radius) p.x -= 2.0f * radius;
        if (p.z < c.z - radius) p.z += 2.0f * radius;
        if (p.z > c.z + radius) p.z -= 2.0f * radius;
        t.set_position(p);
    }
}

} // namespace siren
