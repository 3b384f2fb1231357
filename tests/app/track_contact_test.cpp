// The car against the track's edges on the real physics, driven by the arrow keys: hits on a
// wall, a rail and the corner of a platform block at 65 km/h, and the road's verges.
//
// A glancing hit (15 to 45 degrees) slides the car along and lets it go within a second with at
// least half its speed; a head-on hit stops it, and full lock with the throttle turns it free
// within 1.5 s without ever rolling backward. A wheel or two on the verge, or a corner cut over
// it, is no fall; the verge slows the car; past the verge the car falls.

#include "content/level_builder.h"
#include "content/levels/world_table.h"
#include "game_fixture.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "race/fall_watch.h"
#include "race/player_reposition.h"
#include "vehicle/verge_grip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

namespace siren {
namespace {

using testkit::HeadlessGame;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kHitKmh = 65.0f;
// Far from LEVEL 1's own track: the test's pieces stand on their own.
constexpr Vec3 kOrigin{400.0f, 0.0f, 0.0f};

enum class Edge { Wall, Rail, PlatformCorner };

const char* edge_name(Edge e) {
    switch (e) {
    case Edge::Wall:
        return "wall";
    case Edge::Rail:
        return "rail";
    case Edge::PlatformCorner:
        return "platform corner";
    }
    return "?";
}

TrackPiece box(PieceType type, Vec3 position, Vec3 size) {
    TrackPiece p;
    p.type = type;
    p.position = position;
    p.size = size;
    p.material = std::string(default_material(type));
    return p;
}

// LEVEL 1 of the city ramps with its countdown over, and beside it a track of the test's own.
struct Yard {
    HeadlessGame game{"track-contact", false};

    Yard() {
        game.load_level(0, 0, 0);
        EXPECT_TRUE(game.run_until_active("ControlsCanvas/UiCanvas", 10.0f));
        game.engine().simulate(3.0f); // past the countdown: the keys drive
    }
    Engine& engine() { return game.engine(); }
    CarController& car() { return *engine().service<CarSceneManager>().active_car(); }
    Input& input() { return engine().service<Input>(); }

    void build(const std::vector<TrackPiece>& pieces) {
        LevelData d;
        d.file_name = "yard.json";
        for (TrackPiece p : pieces) {
            p.position += kOrigin;
            d.pieces.push_back(p);
        }
        GameObject& holder = engine().create_object("Yard");
        build_level(engine(), d, holder.transform(), holder, world_table::world_or_first(0))
            .set_active(true);
        // The yard's fail volumes and fall rule show LEVEL 1's fail screen, as the game wires
        // a level's own.
        std::vector<PlayerReposition*> fails;
        engine().find_objects_of_type<PlayerReposition>(fails);
        GameObject* screen = nullptr;
        for (auto* f : fails)
            if (f->canvasFail) screen = f->canvasFail.get();
        EXPECT_NE(screen, nullptr);
        for (auto* f : fails)
            if (!f->canvasFail) f->canvasFail = screen;
        std::vector<FallWatch*> watches;
        engine().find_objects_of_type<FallWatch>(watches);
        for (auto* w : watches)
            if (!w->canvasFail) w->canvasFail = screen;
        engine().step(kStep);
    }
    // The car at `position` (relative to the yard), heading `yaw` degrees from +Z toward +X,
    // moving at `kmh` along its heading.
    void place(Vec3 position, float yaw, float kmh) {
        Transform& t = car().transform();
        t.set_position(kOrigin + position);
        t.set_euler_angles({0.0f, yaw, 0.0f});
        Rigidbody& body = *car().rigidbody();
        body.set_velocity(t.forward() * (kmh / 3.6f));
        body.set_angular_velocity(Vec3{0.0f});
    }
    Vec3 position() { return car().transform().position() - kOrigin; }
    void keys(bool up, int steer) {
        input().feed_key(Key::Up, up);
        input().feed_key(Key::Right, steer > 0);
        input().feed_key(Key::Left, steer < 0);
    }
    /// Falls told by the fail volumes (the ground's) and by the fall rule.
    int falls() { return volume_falls() + rule_falls(); }
    int volume_falls() {
        std::vector<PlayerReposition*> fails;
        engine().find_objects_of_type<PlayerReposition>(fails);
        int n = 0;
        for (auto* f : fails)
            n += f->falls;
        return n;
    }
    int rule_falls() {
        std::vector<FallWatch*> watches;
        engine().find_objects_of_type<FallWatch>(watches);
        int n = 0;
        for (auto* w : watches)
            n += w->falls;
        return n;
    }
};

// The gap (m) between the car's body and the face x = face (up to z = face_end), the car on
// the side of smaller x. Corners past the face's end do not count.
float gap_to(CarController& car, float face, float face_end) {
    const Transform& t = car.transform();
    float nearest = INFINITY;
    for (float sx : {-0.9f, 0.9f})
        for (float sz : {-2.4f, 2.4f}) {
            const Vec3 corner = t.position() + t.right() * sx + t.forward() * sz;
            if (corner.z - kOrigin.z <= face_end)
                nearest = std::min(nearest, face - (corner.x - kOrigin.x));
        }
    return nearest;
}

struct Hit {
    Edge edge;
    float angle; ///< degrees between the car's heading and the face it meets
};

struct HitResult {
    bool touched = false;
    float kept = 0.0f;       ///< least speed from the touch until the car left the face, km/h
    float left_after = -1;   ///< s from the touch until the car was clear of the face
    float stopped_at = 0.0f; ///< head-on: the least speed after the touch, km/h
    bool reversed = false;   ///< the gearbox went into reverse after the touch
    float end_kmh = 0.0f;
};

HitResult drive_into(const Hit& h) {
    Yard yard;
    // A wide platform to drive on; the face to meet runs along +Z at x = 12.
    std::vector<TrackPiece> pieces{box(PieceType::Platform, {0, -0.5f, 0}, {60, 0.5f, 120})};
    constexpr float kFace = 12.0f;
    switch (h.edge) {
    case Edge::Wall:
        pieces.push_back(box(PieceType::Wall, {kFace + 0.25f, 0, 0}, {0.5f, 1.0f, 80}));
        break;
    case Edge::Rail:
        pieces.push_back(box(PieceType::Wall, {kFace + 0.15f, 0, 0}, {0.3f, 0.8f, 80}));
        break;
    case Edge::PlatformCorner:
        // A block standing on the platform, met on its side 2 m before its end, so that the
        // car slides off past its vertical edge.
        pieces.push_back(box(PieceType::Platform, {kFace + 2.0f, 0, -4.0f}, {4.0f, 1.0f, 8.0f}));
        break;
    }
    yard.build(pieces);
    const float rad = h.angle * kDegToRad;
    // The body's nearest corner starts 1.5 m from the face and meets it near z = -2 (on the
    // block: 2 m before its end).
    const float reach_x = 0.95f * std::cos(rad) + 2.45f * std::sin(rad);
    const float reach_z = 2.45f * std::cos(rad) - 0.95f * std::sin(rad);
    const float travel = 1.5f / std::sin(rad);
    const Vec3 start{kFace - reach_x - 1.5f, 0.45f, -2.0f - reach_z - travel * std::cos(rad)};
    yard.place(start, h.angle, kHitKmh);
    yard.keys(true, 0);

    HitResult r;
    float touched_at = -1.0f;
    const bool head_on = h.angle >= 89.0f;
    for (float t = 0.0f; t < 6.0f; t += kStep) {
        yard.engine().step(kStep);
        CarController& car = yard.car();
        const float gap = gap_to(car, kFace, h.edge == Edge::PlatformCorner ? 0.0f : 40.0f);
        const float kmh = glm::length(car.rigidbody()->velocity()) * 3.6f;
        if (std::getenv("SIREN_CONTACT_TRACE"))
            std::printf("  t %.2f gap %.2f vx %.1f fwd %.1f kmh %.1f gear %d y %.2f w %.2f\n",
                        static_cast<double>(t), static_cast<double>(gap),
                        static_cast<double>(car.rigidbody()->velocity().x),
                        static_cast<double>(car.forward_speed()), static_cast<double>(kmh),
                        car.gear(), static_cast<double>(yard.position().y),
                        static_cast<double>(car.rigidbody()->angular_velocity().y));
        if (touched_at < 0.0f) {
            if (gap < 0.05f) {
                touched_at = t;
                r.touched = true;
                r.kept = kmh;
                r.stopped_at = kmh;
                // A player turns away from the wall (full lock once it has stopped them).
                yard.keys(true, -1);
            }
            continue;
        }
        r.stopped_at = std::min(r.stopped_at, kmh);
        r.reversed = r.reversed || car.gear() < 0; // the gearbox in reverse
        if (r.left_after < 0.0f) {
            r.kept = std::min(r.kept, kmh);
            // Clear of the face and moving away from it or along it at a walking pace or more.
            // Clear of the face (past the contact's margin) and moving; or, head-on, turned to
            // 45 degrees or less off the face and driving along it or away.
            const bool free = gap > 0.2f && kmh > 8.0f;
            const float off_face =
                std::asin(std::min(1.0f, std::fabs(car.transform().forward().x))) * kRadToDeg;
            const bool driving_off =
                head_on && kmh > 8.0f && off_face <= 45.0f && car.rigidbody()->velocity().x < 0.5f;
            if (free || driving_off) r.left_after = t - touched_at;
        }
        if (r.left_after >= 0.0f && t - touched_at > r.left_after + 0.5f) break;
        if (t - touched_at > 3.0f) break;
    }
    r.end_kmh = yard.car().speed_kmh();
    yard.keys(false, 0);
    return r;
}

TEST(TrackContact, AGlancingHitSlidesAlongAndAHeadOnHitTurnsFreeWithoutReversing) {
    const Edge edges[] = {Edge::Wall, Edge::Rail, Edge::PlatformCorner};
    const float angles[] = {15.0f, 30.0f, 45.0f, 90.0f};
    std::ostringstream table;
    table << "hits at 65 km/h, Up held, Left from the touch on\n";
    char row[160];
    std::snprintf(row, sizeof row, "%-16s %6s %10s %9s %9s %9s\n", "edge", "angle", "kept km/h",
                  "left s", "least", "reversed");
    table << row;
    for (Edge e : edges)
        for (float a : angles) {
            const HitResult r = drive_into({e, a});
            std::snprintf(row, sizeof row, "%-16s %6.0f %10.1f %9.2f %9.1f %9s\n", edge_name(e),
                          static_cast<double>(a), static_cast<double>(r.kept),
                          static_cast<double>(r.left_after), static_cast<double>(r.stopped_at),
                          r.reversed ? "yes" : "no");
            table << row;
            ASSERT_TRUE(r.touched) << edge_name(e) << " at " << a;
            EXPECT_FALSE(r.reversed) << edge_name(e) << " at " << a;
            EXPECT_GE(r.left_after, 0.0f) << edge_name(e) << " at " << a << ": never let go";
            if (a < 89.0f) {
                EXPECT_GE(r.kept, 0.5f * kHitKmh) << edge_name(e) << " at " << a;
                EXPECT_LE(r.left_after, 1.0f) << edge_name(e) << " at " << a;
            } else {
                EXPECT_LE(r.left_after, 1.5f) << edge_name(e) << " head-on";
            }
        }
    std::printf("\n%s", table.str().c_str());
}

} // namespace
} // namespace siren

namespace siren {
namespace {

struct VergeRun {
    int falls = 0;
    float kmh = 0.0f;      ///< speed after the run
    float lowest = 0.0f;   ///< the car's lowest height (m, the road's top at 0)
    int most_on_verge = 0; ///< wheels on the verge at once
};

// Three seconds at full throttle from 60 km/h along a straight road, the car's centre `side`
// metres right of the road's middle.
VergeRun run_beside_road(float side) {
    Yard yard;
    yard.build({box(PieceType::Road, {0, -0.5f, 40.0f}, {8.0f, 0.5f, 120.0f})});
    yard.place({side, 0.45f, 0.0f}, 0.0f, 60.0f);
    yard.keys(true, 0);
    VergeRun r;
    auto* verge = yard.car().game_object().get<VergeGrip>();
    for (float t = 0.0f; t < 3.0f; t += kStep) {
        yard.engine().step(kStep);
        r.lowest = std::min(r.lowest, yard.position().y);
        if (verge) r.most_on_verge = std::max(r.most_on_verge, verge->wheels_on_verge());
    }
    r.kmh = yard.car().speed_kmh();
    r.falls = yard.falls();
    yard.keys(false, 0);
    return r;
}

TEST(TrackContact, WheelsOnTheVergeAreNoFallButSlowTheCarAndPastTheVergeItFalls) {
    const VergeRun road = run_beside_road(0.0f);
    const VergeRun two = run_beside_road(4.0f);  // the right wheels on the verge
    const VergeRun four = run_beside_road(5.0f); // all four on it: a cut over the verge
    const VergeRun past = run_beside_road(7.6f); // beyond the verge's outer edge
    std::printf("on the road %.1f km/h; two wheels on the verge %.1f km/h (%d on it); all four "
                "%.1f km/h (%d); past the verge: %d falls\n",
                static_cast<double>(road.kmh), static_cast<double>(two.kmh), two.most_on_verge,
                static_cast<double>(four.kmh), four.most_on_verge, past.falls);
    EXPECT_EQ(road.falls, 0);
    EXPECT_EQ(road.most_on_verge, 0);
    EXPECT_EQ(two.falls, 0);
    EXPECT_EQ(two.most_on_verge, 2);
    EXPECT_GT(two.lowest, -0.5f);
    EXPECT_LT(two.kmh, road.kmh - 3.0f);
    EXPECT_EQ(four.falls, 0);
    EXPECT_EQ(four.most_on_verge, 4);
    EXPECT_GT(four.lowest, -0.5f);
    EXPECT_LT(four.kmh, two.kmh - 3.0f);
    EXPECT_GT(past.falls, 0);
}

} // namespace
} // namespace siren

namespace siren {
namespace {

// The fall rule on the real physics: a fall is the car leaving the track for good (its body
// more than a metre below the track's surface, or resting on the ground under the level); one
// or two wheels on the verge, a corner cut over it, or a jump down onto a lower landing is not.
struct FallCase {
    const char* name;
    std::vector<TrackPiece> pieces;
    Vec3 start; ///< the car's place, relative to the yard
    float yaw;  ///< degrees from +Z toward +X
    float kmh;  ///< speed along the heading at the start
    int steer;  ///< key held: -1 left, 0 none, 1 right
    bool throttle;
    bool falls; ///< a fall is expected
};

struct FallResult {
    int rule = 0;        ///< falls told by the fall rule
    int volume = 0;      ///< falls told by the ground's fail volume
    float told_at = NAN; ///< the body's height when the first fall was told (m)
    float lowest = 0.0f; ///< the body's lowest height (m)
    float end_kmh = 0.0f;
};

FallResult drive(const FallCase& c) {
    Yard yard;
    yard.build(c.pieces);
    yard.place(c.start, c.yaw, c.kmh);
    yard.keys(c.throttle, c.steer);
    FallResult r;
    r.lowest = c.start.y;
    for (float t = 0.0f; t < 4.0f; t += kStep) {
        yard.engine().step(kStep);
        const float y = yard.position().y;
        r.lowest = std::min(r.lowest, y);
        if (std::getenv("SIREN_CONTACT_TRACE"))
            std::printf("  %s t %.2f at %.1f %.2f %.1f\n", c.name, static_cast<double>(t),
                        static_cast<double>(yard.position().x), static_cast<double>(y),
                        static_cast<double>(yard.position().z));
        if (std::isnan(r.told_at) && yard.falls() > 0) r.told_at = y;
    }
    r.rule = yard.rule_falls();
    r.volume = yard.volume_falls();
    r.end_kmh = yard.car().speed_kmh();
    yard.keys(false, 0);
    return r;
}

TEST(TrackContact, AFallIsTheCarLeavingTheTrackForGoodNotAWheelOnTheVergeOrAJumpDown) {
    const TrackPiece road = box(PieceType::Road, {0, -0.5f, 40.0f}, {8.0f, 0.5f, 120.0f});
    // An L of two 8 m roads meeting at a square corner pad (its inside corner at x 4, z 56):
    // the car crosses the inside corner over both roads' verges.
    std::vector<TrackPiece> corner{
        box(PieceType::Road, {0, -0.5f, 28.0f}, {8.0f, 0.5f, 56.0f}),
        box(PieceType::Platform, {0, -0.5f, 60.0f}, {8.0f, 0.5f, 8.0f}),
        box(PieceType::Road, {40.0f, -0.5f, 60.0f}, {8.0f, 0.5f, 72.0f})};
    corner.back().rotation = {0.0f, 90.0f, 0.0f}; // along +X
    // An 8 m high platform, the level's lowest road far from it.
    const std::vector<TrackPiece> high{
        box(PieceType::Platform, {0, 0.0f, 20.0f}, {10.0f, 8.0f, 40.0f}),
        box(PieceType::Road, {0, -0.5f, -120.0f}, {8.0f, 0.5f, 40.0f})};
    // A platform 5 m high, an 8 m gap, and a landing 3 m lower (2 m high) beyond it.
    const std::vector<TrackPiece> drop{
        box(PieceType::Platform, {0, 0.0f, 0.0f}, {8.0f, 5.0f, 40.0f}),
        box(PieceType::Platform, {0, 0.0f, 88.0f}, {12.0f, 2.0f, 120.0f})};
    const FallCase cases[] = {
        {"two wheels on the verge", {road}, {4.0f, 0.45f, 0.0f}, 0.0f, 60.0f, 0, true, false},
        {"all four on the verge", {road}, {5.0f, 0.45f, 0.0f}, 0.0f, 60.0f, 0, true, false},
        {"a corner cut over the verge",
         corner,
         {3.5f, 0.45f, 52.5f},
         55.0f,
         22.0f,
         0,
         false,
         false},
        {"dropped beside a platform", high, {6.6f, 8.45f, 20.0f}, 90.0f, 5.0f, 0, false, true},
        {"a jump down to a lower landing", drop, {0.0f, 5.45f, 10.0f}, 0.0f, 75.0f, 0, true, false},
        {"off the end of the road", {road}, {0.0f, 0.45f, 90.0f}, 0.0f, 60.0f, 0, true, true},
    };
    std::ostringstream table;
    table << "falls on the real physics (the fall rule: the body a metre below the track)\n";
    char row[200];
    std::snprintf(row, sizeof row, "%-32s %6s %6s %8s %8s %8s\n", "case", "rule", "ground",
                  "told m", "lowest m", "km/h");
    table << row;
    for (const FallCase& c : cases) {
        const FallResult r = drive(c);
        std::snprintf(row, sizeof row, "%-32s %6d %6d %8.2f %8.2f %8.1f\n", c.name, r.rule,
                      r.volume, static_cast<double>(r.told_at), static_cast<double>(r.lowest),
                      static_cast<double>(r.end_kmh));
        table << row;
        if (!c.falls) {
            EXPECT_EQ(r.rule + r.volume, 0) << c.name;
            continue;
        }
        EXPECT_EQ(r.rule, 1) << c.name << ": the fall is told once by the rule";
        EXPECT_EQ(r.volume, 0) << c.name << ": the ground's volume does not tell it again";
        ASSERT_FALSE(std::isnan(r.told_at)) << c.name;
        // Told as soon as the body is a metre under the surface it left (within a step's fall),
        // long before the ground.
        const float surface = c.start.y - 0.45f;
        EXPECT_LT(r.told_at, surface - 1.0f + 0.45f) << c.name;
        EXPECT_GT(r.told_at, surface - 2.0f) << c.name;
    }
    std::printf("\n%s", table.str().c_str());
}

} // namespace
} // namespace siren
