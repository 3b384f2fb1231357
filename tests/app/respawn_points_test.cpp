/*
 * Plays each level in a headless game of its own and records what went wrong as text instead of
 * stopping at the first failure. The test body lists the catalogue's levels, takes its shard's
 * share and hands them one by one to a runner, which starts the level through the stored
 * selection, forces the falls and then waits for the finish. Waiting is done by stepping the
 * engine in simulated time, so the limits do not depend on the speed of the machine. The findings
 * come back as one record per level, printed as a table and then turned into test failures.
 */
#include "content/levels/world_table.h"
#include "game_fixture.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "progress/career_manager.h"
#include "progress/saved_state.h"
#include "race/check_point.h"
#include "race/check_point_manager.h"
#include "race/end_level_script.h"
#include "race/player_reposition.h"
#include "race/rewarded_ads.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>

namespace siren {
namespace {

using testkit::HeadlessGame;

// Every respawn point of every shipped level proven: the autopilot drives the level and, each
// time it has passed a checkpoint, the car is dropped into the nearest fail volume and the run
// continued. The car must land upright on the track at the checkpoint, facing along the driving
// line, with no hurdle or obstacle in front of it, and the autopilot must still finish. On bump
// levels a continue restarts the level, so one fall proves the restart. The levels are split
// over shards that CTest runs in parallel; whatever the catalogue holds is played.
constexpr int kShards = 8;
constexpr float kDt = 1.0f / 60.0f;

// Filled in as the run goes on, so an early return leaves the later fields at their defaults: a
// level that never started shows 0 proven, 0 s and 0 stars beside its problem.
struct Proof {
    std::string level;
    int checkpoints = 0;
    int proven = 0;
    bool finished = false;
    float time = 0.0f;
    int stars = 0;
    std::vector<std::string> problems;
};

// The data pointer leads into the catalogue of the probe game, so that game must outlive the list.
struct LevelRef {
    int world;
    int type;
    const LevelData* data;
};

// Use one object per level and call run() once: the game, its store and the proof are members and
// carry over from step to step. The level is held by reference and must outlive the object.
class RespawnPoints {
public:
    RespawnPoints(int world, int type, const LevelData& level)
        : m_world(world), m_type(type), m_level(level) {}

    Proof run() {
        // Keeps the part after the last slash. Without a slash, npos + 1 wraps to 0 and the whole
        // name is kept.
        m_proof.level = std::string(world_table::world_or_first(m_world).id) + "/" +
                        m_level.file_name.substr(m_level.file_name.find_last_of('/') + 1);
        m_proof.checkpoints = static_cast<int>(m_level.checkpoints.size());
        m_game.app->boot();
        m_game.engine().simulate(3.5f);
        if (!CareerManager::Instance) {
            problem("no career service after the start-up");
            return m_proof;
        }
        // Both families load the same scene, so the world, the type and the index have to be
        // stored before the load to say which level is meant.
        CareerManager::Instance->SetWorldData(m_world);
        m_game.store().set_int(saved_state::kGameplayType, m_type);
        m_game.store().set_int(saved_state::current_selected_level(m_type), m_level.index);
        m_game.engine().load_scene(scene_names::kRamps);
        if (!step_until([&] { return m_game.active("ControlsCanvas/UiCanvas"); }, 5.0f)) {
            problem("the level did not start");
            return m_proof;
        }
        // Type 0 is the ramps list and type 1 the bumps list, as the test body pairs them.
        if (m_type == 0)
            prove_checkpoints();
        else
            prove_restart();
        // Counted from the last respawn, not from the start of the level: a par time of 40 s
        // allows another 150 s.
        const float limit = m_level.par_time * 3.0f + 30.0f;
        m_proof.finished =
            step_until([&] { return m_game.active("ControlsCanvas/EndScreen"); }, limit);
        if (auto* els = m_game.engine().find_object_of_type<EndLevelScript>()) {
            m_proof.time = els->race_time();
            m_proof.stars = els->stars_earned();
        }
        if (!m_proof.finished) problem("the autopilot did not finish after the respawns");
        return m_proof;
    }

private:
    Engine& engine() { return m_game.engine(); }
    CarController* car() { return engine().service<CarSceneManager>().active_car(); }
    void problem(std::string what) { m_proof.problems.push_back(std::move(what)); }

    // Steps first and asks afterwards, so a condition that already holds still costs one step. The
    // limit is in engine time; a condition that is never true turns the call into a plain wait.
    template <class F> bool step_until(F done, float seconds) {
        const double end = engine().time().time + static_cast<double>(seconds);
        while (engine().time().time < end) {
            engine().step(kDt);
            if (done()) return true;
        }
        return false;
    }

    // Drops the car into the fail volume nearest to it, straight down where it can, and waits
    // for the fail screen's offer.
    bool fall() {
        std::vector<PlayerReposition*> volumes;
        engine().find_objects_of_type<PlayerReposition>(volumes);
        const Vec3 at = car()->transform().position();
        Vec3 best{0.0f};
        float best_d = 1e30f;
        for (auto* v : volumes) {
            auto* c = v->game_object().get<Collider>();
            if (!c) continue;
            const Bounds b = c->bounds();
            // The nearest point of the box shrunk by half a metre on each side, so the car ends up
            // inside and not on the surface. Over a box with y from -10 to -2, a car at y = 1 goes
            // to y = -2.5 and keeps its x and z if they lie within the shrunk box.
            const Vec3 inside = glm::clamp(at, b.min() + Vec3{0.5f}, b.max() - Vec3{0.5f});
            const float d = glm::distance(inside, at);
            if (d < best_d) best_d = d, best = inside;
        }
        // Still the starting value: no fail volume with a collider was found, and the car is left
        // where it is.
        if (best_d == 1e30f) return false;
        car()->transform().set_position(best);
        return step_until([&] { return m_game.active("ControlsCanvas/FailScreen/ContinueOffer"); },
                          2.0f);
    }

    // The direction of the driving line nearest to `p`.
    Vec3 line_direction(Vec3 p) const {
        const auto& line = m_level.driving_line;
        Vec3 dir = kForward;
        float best = 1e30f;
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const Vec3 a = line[i].position, b = line[i + 1].position;
            const Vec3 ab = b - a;
            // How far along the segment the closest point lies, kept between its ends. For a
            // segment from z = 0 to z = 10 and a point at z = 4, t is 40 / 100 = 0.4. The lower
            // bound on the divisor avoids a division by zero when two line points coincide.
            const float t =
                glm::clamp(glm::dot(p - a, ab) / glm::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
            const float d = glm::distance(a + ab * t, p);
            // The height is dropped, so a slope does not count against the car's heading. A line
            // of fewer than two points leaves kForward.
            if (d < best) best = d, dir = glm::normalize(Vec3{ab.x, 0.0f, ab.z});
        }
        return dir;
    }

    // Colliders of the hurdles and obstacles of the shown level.
    void blockers(std::vector<Bounds>& out) {
        std::vector<Collider*> all;
        engine().find_objects_of_type<Collider>(all);
        for (Collider* c : all) {
            if (c->is_trigger()) continue;
            // The marker names sit on parent objects, so the walk goes up from the collider itself
            // to the root. It stops at the first match, which adds a collider only once.
            for (Transform* t = &c->transform(); t; t = t->parent()) {
                const std::string& n = t->game_object().name();
                if (n == "Hurdles" || n == "ObstacleMarkers") {
                    out.push_back(c->bounds());
                    break;
                }
            }
        }
    }

    // Checks the car as it stands after a continue at `checkpoint`.
    void check_landing(const Transform& checkpoint, int number) {
        const std::string at = "checkpoint " + std::to_string(number) + ": ";
        CarController* c = car();
        const Vec3 p = c->transform().position();
        // No step is made between the continue and this check, so the respawn has to move the car
        // at once.
        if (glm::distance(p, checkpoint.position()) > 0.05f)
            problem(at + "not put at the checkpoint");
        const Vec3 dir = line_direction(p);
        const Vec3 fwd = c->transform().forward();
        // For a level car 0.8 allows about 37 degrees off the line. The flattened forward is not
        // normalised again, so pitch lowers the value too: nose up by 30 degrees on the exact
        // heading gives 0.87.
        if (glm::dot(Vec3{fwd.x, 0.0f, fwd.z}, dir) < 0.8f)
            problem(at + "not facing along the line");
        std::vector<Bounds> in_the_way;
        blockers(in_the_way);
        // The driving direction turned a quarter about the up axis: (0, 0, 1) gives (1, 0, 0).
        const Vec3 side{dir.z, 0.0f, -dir.x};
        // Tests 26 rows of three points, from 2.5 m behind the car to 10 m ahead, 0.6 m above its
        // position. The rows stay at that height and do not follow a slope.
        for (float ahead = -2.5f; ahead <= 10.0f; ahead += 0.5f)
            for (float across : {-1.1f, 0.0f, 1.1f}) {
                const Vec3 q = p + dir * ahead + side * across + Vec3{0.0f, 0.6f, 0.0f};
                for (const Bounds& b : in_the_way)
                    if (b.contains(q)) {
                        problem(at + "something in the way " + std::to_string(ahead) + " m ahead");
                        // Ends the outer loop after the first hit, since the break leaves only the
                        // loop over the boxes. The points left in this row are then computed far
                        // away, so one obstacle is reported once.
                        ahead = 1e9f;
                        break;
                    }
            }
        // Let go: the car must settle upright on the track without falling again.
        const int falls = total_falls();
        step_until([] { return false; }, EndLevelScript::kRespawnFreezeSeconds + 0.8f);
        // An up.y of 0.9 is a tilt of about 26 degrees.
        if (c->transform().up().y < 0.9f) problem(at + "not upright after landing");
        RaycastHit hit;
        const Vec3 below = c->transform().position() - Vec3{0.0f, 0.2f, 0.0f};
        // The ray starts 0.2 m below the car's position, so the track must lie between 0.2 and 1.7
        // m under it.
        if (!engine().service<PhysicsWorld>().raycast(below, -kUp, 1.5f, hit))
            problem(at + "no track under the car");
        if (total_falls() != falls) problem(at + "fell again after the continue");
    }

    // Summed over the volumes of the scene because another volume may catch the car the second
    // time. Only the difference between two calls matters.
    int total_falls() {
        std::vector<PlayerReposition*> v;
        engine().find_objects_of_type<PlayerReposition>(v);
        int n = 0;
        for (auto* f : v)
            n += f->falls;
        return n;
    }

    // Needs the search to return the gates in driving order, as each one is awaited in turn as the
    // current checkpoint. The marks are compared by address, which works while the scene stays
    // loaded.
    void prove_checkpoints() {
        std::vector<CheckPoint*> gates;
        engine().find_objects_of_type<CheckPoint>(gates);
        for (CheckPoint* gate : gates) {
            Transform* mark = &gate->transform();
            const bool reached = step_until(
                [&] {
                    return CheckPointManager::Instance &&
                           CheckPointManager::Instance->GetCheckPointTransform() == mark;
                },
                m_level.par_time * 2.0f + 20.0f);
            if (!reached) {
                problem("checkpoint " + std::to_string(gate->number) + " never reached");
                // Gives up on the remaining gates, but run() still waits for the finish, so a
                // second problem may follow this one.
                return;
            }
            if (!fall()) {
                problem("checkpoint " + std::to_string(gate->number) +
                        ": the drop opened no fail screen");
                return;
            }
            // Calls the continue directly instead of clicking the offer; the landing is checked
            // straight after, while the car still stands where it was put.
            engine().find_object_of_type<RewardedAds>()->Respawn();
            check_landing(*mark, gate->number);
            // Counts the gates that were dropped at and checked. A bad landing shows in the
            // problems, not in this number.
            ++m_proof.proven;
        }
    }

    void prove_restart() {
        step_until([] { return false; }, 3.0f);
        const int generation = engine().scene_generation();
        if (!fall()) {
            problem("the drop opened no fail screen");
            return;
        }
        engine().find_object_of_type<RewardedAds>()->Respawn();
        if (!step_until(
                [&] {
                    // The scene counter must have moved on by two, from 5 to 7 for example, so an
                    // active UiCanvas belongs to the restarted level and not to the one before the
                    // fall.
                    return engine().scene_generation() >= generation + 2 &&
                           m_game.active("ControlsCanvas/UiCanvas");
                },
                8.0f)) {
            problem("the continue did not restart the level");
            return;
        }
        m_proof.proven = m_proof.checkpoints; // every checkpoint respawns by the same restart
    }

    int m_world;
    int m_type;
    const LevelData& m_level;
    HeadlessGame m_game{"respawn"};
    Proof m_proof;
};

class RespawnPointsProven : public ::testing::TestWithParam<int> {};

TEST_P(RespawnPointsProven, EveryCheckpointRespawnsTheCarReadyToDriveOn) {
    // Supplies the catalogue only; the levels are played in other games. It has to stay alive
    // until the last one is done.
    HeadlessGame probe("respawn-probe");
    const LevelCatalog& catalog = probe.app->levels();
    std::vector<LevelRef> all;
    for (std::size_t w = 0; w < catalog.worlds.size(); ++w)
        for (int type : {0, 1}) {
            const auto& list = type == 0 ? catalog.worlds[w].ramps : catalog.worlds[w].bumps;
            for (std::size_t i = 0; i < list.size(); ++i) {
#ifdef SIREN_LEVEL_PLAY_SAMPLE
                // The sanitizer build: LEVEL 1, 10 and 20 of each world and family.
                if (i != 0 && i != 9 && i != 19) continue;
#endif
                all.push_back({static_cast<int>(w), type, &list[i]});
            }
        }
    ASSERT_FALSE(all.empty());
    std::vector<Proof> proofs;
    // Every eighth level from the shard's own number: shard 2 plays 2, 10, 18 and so on. Together
    // the shards cover each level once, and a shard past the end of a short list plays nothing.
    for (std::size_t i = static_cast<std::size_t>(GetParam()); i < all.size(); i += kShards)
        proofs.push_back(RespawnPoints(all[i].world, all[i].type, *all[i].data).run());

    std::printf("\nrespawn points, shard %d of %d\n%-16s %12s %8s %6s  %s\n", GetParam() + 1,
                kShards, "level", "checkpoints", "time s", "stars", "result");
    for (const Proof& p : proofs) {
        // The table shows the first problem only; the loop below reports them all.
        std::printf("%-16s %5d of %-4d %8.2f %6d  %s\n", p.level.c_str(), p.proven, p.checkpoints,
                    static_cast<double>(p.time), p.stars,
                    p.problems.empty() ? "proven" : p.problems.front().c_str());
        for (const std::string& why : p.problems)
            ADD_FAILURE() << p.level << ": " << why;
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, RespawnPointsProven, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& s) {
                             // Names count from 0 while the printed heading counts from 1: shard0
                             // prints as shard 1 of 8.
                             return "shard" + std::to_string(s.param);
                         });

} // namespace
} // namespace siren
