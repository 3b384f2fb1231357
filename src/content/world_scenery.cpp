/*
 * Lines the route with static props from a seeded sequence. build_world_scenery turns each track
 * piece into a ground rectangle, then walks the driving line and proposes spots on both sides. A
 * spot that passes Placer::clear goes to the item function of the world, which hangs its meshes
 * under the "Scenery" root. One Dice runs through the walk and the item functions, so adding,
 * dropping or reordering a single draw changes everything placed after it. The finished renderers
 * are then marked for static batching.
 */
#include "content/world_scenery.h"

#include "content/scene_kit.h"
#include "platform/render/mesh_builders.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/static_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace siren {

namespace {

// The scenery never changes between runs of a level, and never draws from the engine's
// random generator (which places the obstacles): a small hash of the level and the slot.
struct Dice {
    // Must never be zero: the shifts and xors map zero to zero, and every later draw would be 0.
    std::uint32_t state;
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Keeps the low 24 bits, which a float holds exactly, so the result runs from 0 up to
        // 0.99999994 and never reaches 1.
        return static_cast<float>(state & 0xFFFFFF) / static_cast<float>(0x1000000);
    }
    // Costs exactly one draw, whatever the bounds.
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};

// A k below 1 darkens the colour; alpha is kept as it is.
Color shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// A rectangle on the ground, aligned to the world axes; the y of each Vec2 holds a world z.
struct Footprint {
    Vec2 min, max;
};

// Keeps a reference to the level, so the level must outlive the placer.
struct Placer {
    const LevelData& level;
    std::vector<Footprint> pieces;
    // Tests the square around the circle against each rectangle, so a spot near a corner may be
    // refused although the circle itself misses it. Edges that just touch count as clear.
    bool clear(Vec2 centre, float radius) const {
        for (const Footprint& f : pieces)
            if (centre.x + radius > f.min.x && centre.x - radius < f.max.x &&
                centre.y + radius > f.min.y && centre.y - radius < f.max.y)
                return false;
        // The distance is taken to the points of the line: an item of radius 4 has to stay 10 away
        // from each of them.
        for (const DrivingPoint& p : level.driving_line)
            if (glm::distance(centre, Vec2(p.position.x, p.position.z)) < radius + 6.0f)
                return false;
        return true;
    }
};

// Projects each piece to the ground as the bounding rectangle of its four turned corners. A 10 by
// 20 piece turned by 90 degrees becomes 20 by 10; at angles in between the rectangle is larger
// than the piece.
Placer make_placer(const LevelData& level) {
    Placer placer{level, {}};
    for (const TrackPiece& piece : level.pieces) {
        const Mat4 t = piece_transform(piece);
        // Starts inside out, so the first corner sets both min and max.
        Footprint f{Vec2(1e9f), Vec2(-1e9f)};
        // Bit 0 of c picks the x side and bit 1 the z side, so 0 to 3 visit all four corners.
        for (int c = 0; c < 4; ++c) {
            const Vec3 local((c & 1) ? piece.size.x * 0.5f : -piece.size.x * 0.5f, 0.0f,
                             (c & 2) ? piece.size.z * 0.5f : -piece.size.z * 0.5f);
            const Vec3 w(t * Vec4(local, 1.0f));
            f.min = glm::min(f.min, Vec2(w.x, w.z));
            f.max = glm::max(f.max, Vec2(w.x, w.z));
        }
        // A margin of 2 on every side: a 10 by 20 footprint grows to 14 by 24.
        f.min -= Vec2(2.0f);
        f.max += Vec2(2.0f);
        placer.pieces.push_back(f);
    }
    return placer;
}

// A box standing on the ground, scaled from the shared unit box.
GameObject& block(Engine& e, Transform& parent, const std::shared_ptr<Mesh>& unit, Color colour,
                  Vec3 foot, Vec3 size, float yaw, float smoothness = 0.15f) {
    GameObject& o = kit::mesh_object(e, {.parent = &parent,
                                         .name = "Block",
                                         .mesh = unit,
                                         .material = kit::material(colour, smoothness),
                                         .position = foot + Vec3{0.0f, size.y * 0.5f, 0.0f},
                                         .euler = {0.0f, yaw, 0.0f}});
    // The unit box has sides of 1, so the scale is the size itself and one mesh serves blocks of
    // any shape.
    o.transform().set_local_scale(size);
    return o;
}

void city_item(Engine& e, Transform& parent, Dice& dice, Vec3 foot, float yaw, bool far) {
    static const Color kFacades[] = {{0.62f, 0.60f, 0.56f, 1}, {0.55f, 0.34f, 0.28f, 1},
                                     {0.78f, 0.74f, 0.66f, 1}, {0.42f, 0.46f, 0.52f, 1},
                                     {0.70f, 0.66f, 0.58f, 1}, {0.35f, 0.37f, 0.40f, 1}};
    auto unit = make_box({1.0f, 1.0f, 1.0f});
    // A braced list is evaluated from left to right, so width, height and depth are drawn in a
    // fixed order; plain function arguments would leave that order to the compiler. The far row is
    // taller, 28 to 70 against 12 to 38, to show above the near one.
    const Vec3 size{dice.range(9.0f, 16.0f), dice.range(far ? 28.0f : 12.0f, far ? 70.0f : 38.0f),
                    dice.range(9.0f, 16.0f)};
    // A draw of 0.5 gives index 3; since draws stay below 1, the highest index is 5.
    const Color facade = kFacades[static_cast<std::size_t>(dice.next() * 6.0f) % 6];
    block(e, parent, unit, facade, foot, size, yaw);
    // Rows of windows: dark glass bands a little proud of each face, and a roof box.
    const Color glass{0.16f, 0.22f, 0.30f, 1.0f};
    // The bands start at 3 and repeat every 3.4 while they fit under the roof: a height of 12 gets
    // them at 3, 6.4 and 9.8. The extra 0.12 of width puts the glass 0.06 outside the wall at each
    // end in x, so the two surfaces do not share a plane.
    for (float y = 3.0f; y + 1.6f < size.y; y += 3.4f)
        block(e, parent, unit, glass, foot + Vec3{0.0f, y, 0.0f},
              {size.x + 0.12f, 1.5f, size.z * 0.86f}, yaw, 0.8f);
    block(e, parent, unit, shade(facade, 0.8f), foot + Vec3{0.0f, size.y, 0.0f},
          {size.x * 0.4f, 2.5f, size.z * 0.4f}, yaw);
}

void desert_item(Engine& e, Transform& parent, Dice& dice, Vec3 foot, float yaw, bool far) {
    static const Color kRock[] = {
        {0.72f, 0.46f, 0.28f, 1}, {0.64f, 0.40f, 0.26f, 1}, {0.80f, 0.58f, 0.38f, 1}};
    const Color rock = kRock[static_cast<std::size_t>(dice.next() * 3.0f) % 3];
    if (far) {
        // A butte: a wide flat-topped block of layered rock.
        auto unit = make_box({1.0f, 1.0f, 1.0f});
        const Vec3 size{dice.range(18.0f, 40.0f), dice.range(14.0f, 34.0f),
                        dice.range(18.0f, 40.0f)};
        block(e, parent, unit, rock, foot, size, yaw);
        // A darker layer that sticks out by 0.15 on each side. On a butte 20 high it spans 9 to
        // 11.4.
        block(e, parent, unit, shade(rock, 0.85f), foot + Vec3{0.0f, size.y * 0.45f, 0.0f},
              {size.x + 0.3f, size.y * 0.12f, size.z + 0.3f}, yaw);
        return;
    }
    // Only the near row gets here: about a third become cacti, the rest rocks.
    if (dice.next() < 0.35f) {
        // A cactus: a trunk and two arms.
        const Color green{0.26f, 0.46f, 0.22f, 1.0f};
        const float h = dice.range(3.0f, 6.0f);
        kit::mesh_object(e, {.parent = &parent,
                             .name = "Cactus",
                             .mesh = make_cylinder(0.35f, h, 10),
                             .material = kit::material(green),
                             .position = foot + Vec3{0.0f, h * 0.5f, 0.0f}});
        // The arms sit 0.8 to either side along x, whatever the yaw, and at different heights:
        // with h = 4 their centres are at 2 and 2.48.
        for (float side : {-1.0f, 1.0f})
            kit::mesh_object(
                e, {.parent = &parent,
                    .name = "Arm",
                    .mesh = make_cylinder(0.25f, h * 0.35f, 8),
                    .material = kit::material(green),
                    .position = foot + Vec3{side * 0.8f, h * (side > 0 ? 0.62f : 0.5f), 0.0f}});
        return;
    }
    const float r = dice.range(1.5f, 5.0f);
    GameObject& o = kit::mesh_object(e, {.parent = &parent,
                                         .name = "Rock",
                                         .mesh = make_sphere(1.0f, 9, 6),
                                         .material = kit::material(rock, 0.05f),
                                         .position = foot + Vec3{0.0f, r * 0.35f, 0.0f},
                                         .euler = {dice.range(-15.0f, 15.0f), yaw, 0.0f}});
    // The height factor stays at or below 1 and the x factor at or above it, so a rock is never
    // taller than it is wide before its tilt.
    o.transform().set_local_scale({r * dice.range(1.0f, 1.8f), r * dice.range(0.6f, 1.0f), r});
}

void snow_item(Engine& e, Transform& parent, Dice& dice, Vec3 foot, float yaw, bool far) {
    const Color snow{0.95f, 0.97f, 1.0f, 1.0f};
    // For a far item the draw is skipped, so a far pine costs one draw and a near one two. Near
    // items come out as about 50% pines, 17.5% ponds and 32.5% snow banks.
    if (far || dice.next() < 0.5f) {
        // A pine: a dark trunk and three tiers of needles, the top dusted with snow.
        const float h = dice.range(7.0f, far ? 18.0f : 12.0f);
        const Color needles{0.12f, 0.28f, 0.20f, 1.0f};
        kit::mesh_object(e, {.parent = &parent,
                             .name = "Trunk",
                             .mesh = make_cylinder(0.35f, h * 0.3f, 8),
                             .material = kit::material({0.30f, 0.22f, 0.16f, 1.0f}),
                             .position = foot + Vec3{0.0f, h * 0.15f, 0.0f}});
        // Each tier is narrower and higher, and overlaps the one below. With h = 10 the radii are
        // 2.8, 2.1 and 1.4 and the centres 3.5, 5.7 and 7.9, each tier 2.5 tall, so the tip ends
        // at 9.15. The turn of 20 degrees per tier keeps the seven-sided edges from lining up.
        for (int tier = 0; tier < 3; ++tier) {
            const float t = static_cast<float>(tier);
            const float radius = h * (0.28f - 0.07f * t);
            kit::mesh_object(e,
                             {.parent = &parent,
                              .name = "Needles",
                              .mesh = make_cylinder(radius, h * 0.25f, 7),
                              .material = kit::material(tier == 2 ? shade(snow, 0.95f) : needles),
                              .position = foot + Vec3{0.0f, h * (0.35f + 0.22f * t), 0.0f},
                              .euler = {0.0f, yaw + 20.0f * t, 0.0f}});
        }
        return;
    }
    if (dice.next() < 0.35f) {
        // A frozen pond.
        const float r = dice.range(5.0f, 11.0f);
        // The disc is 0.1 thick and centred at 0.06, so its underside clears the ground by 0.01
        // and the two do not flicker. The later scale leaves y at 1 to keep that thickness.
        GameObject& o =
            kit::mesh_object(e, {.parent = &parent,
                                 .name = "Ice",
                                 .mesh = make_cylinder(1.0f, 0.1f, 20),
                                 .material = kit::material({0.66f, 0.82f, 0.94f, 1.0f}, 0.95f),
                                 .position = foot + Vec3{0.0f, 0.06f, 0.0f}});
        o.transform().set_local_scale({r, 1.0f, r * 0.7f});
        return;
    }
    // A snow bank: a long low drift.
    const float l = dice.range(6.0f, 14.0f);
    GameObject& o = kit::mesh_object(e, {.parent = &parent,
                                         .name = "SnowBank",
                                         .mesh = make_sphere(1.0f, 12, 6),
                                         .material = kit::material(snow, 0.3f),
                                         .position = foot,
                                         .euler = {0.0f, yaw, 0.0f}});
    // The length goes on z, the axis that yaw turns along the track, so the drift runs beside the
    // road.
    o.transform().set_local_scale({dice.range(2.0f, 4.0f), dice.range(1.2f, 2.6f), l});
}

} // namespace

GameObject& build_world_scenery(Engine& e, const LevelData& level, const WorldInfo& world,
                                Transform& parent) {
    GameObject& root = e.create_object("Scenery", &parent);
    // Without a segment there is nothing to walk; the caller still gets a valid, empty root.
    if (level.driving_line.size() < 2) return root;
    const Placer placer = make_placer(level);
    const LevelBox ground = level_ground(level);
    const float ground_top = ground.position.y + ground.size.y;
    // Level index, family and world are each weighted by their own large factor, so neighbouring
    // levels and the same level in another world start from different seeds.
    Dice dice{0x9E3779B9u ^
              static_cast<std::uint32_t>(level.index * 7919 +
                                         (level.family == LevelFamily::Bump ? 104729 : 0) +
                                         static_cast<int>(world.world) * 1299709)};
    // The first draw is only one scramble away from the seed, so it is thrown away. Removing this
    // call would shift the whole layout.
    dice.next();
    // Walk the line, dropping an item on each side every few metres where there is room; a
    // second, farther row makes a skyline.
    const auto& line = level.driving_line;
    float carry = 0.0f;
    const float step = world.world == WorldId::City ? 17.0f : 11.0f;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const Vec2 a(line[i].position.x, line[i].position.z),
            b(line[i + 1].position.x, line[i + 1].position.z);
        const float length = glm::distance(a, b);
        // Repeated points have no direction and would divide by zero below; carry passes over them
        // unchanged.
        if (length < 1e-3f) continue;
        const Vec2 dir = (b - a) / length;
        // The direction turned by a quarter: (0, 1) gives (1, 0). The side factor then mirrors it
        // across the line.
        const Vec2 normal(dir.y, -dir.x);
        // Zero along +z and 90 along +x, hence x as the first argument.
        const float yaw = std::atan2(dir.x, dir.y) * kRadToDeg;
        float s = carry;
        for (; s < length; s += step) {
            const Vec2 at = a + dir * s;
            for (const float side : {-1.0f, 1.0f}) {
                for (const bool far : {false, true}) {
                    // Leaves gaps in the skyline by dropping 40% of the far spots. The near row
                    // makes no draw here.
                    if (far && dice.next() < 0.4f) continue;
                    const float offset =
                        far ? dice.range(45.0f, 70.0f)
                            : dice.range(world.world == WorldId::City ? 16.0f : 9.0f,
                                         world.world == WorldId::City ? 24.0f : 20.0f);
                    const Vec2 p = at + normal * (side * offset) + dir * dice.range(-3.0f, 3.0f);
                    const float radius = world.world == WorldId::City ? 9.0f : (far ? 14.0f : 4.0f);
                    // A refused spot is not tried again. Its offset and shift are already drawn
                    // but its item's draws are not, so moving a track piece can change the scenery
                    // further along.
                    if (!placer.clear(p, radius)) continue;
                    const Vec3 foot{p.x, ground_top, p.y};
                    switch (world.world) {
                    case WorldId::City:
                        city_item(e, root.transform(), dice, foot, yaw, far);
                        break;
                    case WorldId::Desert:
                        // The extra turn keeps rocks and buttes from lining up with the track. It
                        // is drawn before the item's own draws.
                        desert_item(e, root.transform(), dice, foot, yaw + dice.range(0.0f, 90.0f),
                                    far);
                        break;
                    case WorldId::Snow:
                        snow_item(e, root.transform(), dice, foot, yaw, far);
                        break;
                    }
                }
            }
        }
        // Carries the spacing over the joint. With a step of 11, a segment of 15 has stops at 0
        // and 11 and leaves s at 22, so the next segment starts at 7, again 11 after the last
        // stop.
        carry = s - length;
    }
    // Every item is static: merged at the level's start into a few draws per look and grid cell
    // (a city block of window bands is a dozen boxes).
    std::vector<MeshRenderer*> renderers;
    root.get_all_in_children<MeshRenderer>(renderers, true);
    for (MeshRenderer* r : renderers)
        r->set_static_batching(true);
    root.add<StaticBatch>();
    return root;
}

} // namespace siren
