// The open places as shipped: every scene loads under its name with a player car, a score run
// and no error; the highway's traffic mode; the snow map's ice; the mountain's fall volumes.

#include "content/police_car.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "progress/saved_state.h"
#include "race/check_point.h"
#include "race/roam_respawn.h"
#include "race/score_creator.h"
#include "race/surface_grip.h"
#include "race/traffic_controller.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

class OpenPlaceLoads : public ::testing::TestWithParam<const char*> {};

// Runs once for each scene name listed under INSTANTIATE_TEST_SUITE_P, each time with a fresh
// game. A place added to that list gets the same checks without new code.
TEST_P(OpenPlaceLoads, WithTheSelectedCarAScoreRunAndNoError) {
    testkit::GameContext game;
    // Written before the load, so that the car in the scene can be told by its mass: it must match
    // entry 4 of the car specs.
    game.store.set_int("car_selected_index", 4);
    game.load(GetParam());
    // One simulated second gives the car time to settle on its wheels; the grounded count below
    // depends on it.
    game.simulate(1.0f);
    Engine& e = game.engine;
    EXPECT_EQ(e.active_scene_name(), GetParam());
    CarController* car = e.service<CarSceneManager>().active_car();
    ASSERT_NE(car, nullptr);
    EXPECT_FLOAT_EQ(car->rigidbody()->mass(), police_car_spec(4).mass) << "garage car 4";
    int grounded = 0;
    for (WheelCollider* w : car->wheels())
        grounded += w->is_grounded() ? 1 : 0;
    EXPECT_EQ(grounded, 4) << "the car stands on the ground at its spawn";
    ASSERT_NE(e.find("ScoreController"), nullptr);
    EXPECT_NE(e.find("InRaceUI/UiCanvas/EndRun"), nullptr);
    EXPECT_FALSE(e.find("InRaceUI/EndScreen")) << "the end screen waits for the end of the run";
    // Read last, so that it covers the load and the simulated second together. The entry's own
    // text is printed when the check fails.
    for (const auto& entry : e.log().entries())
        EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
}

INSTANTIATE_TEST_SUITE_P(Scenes, OpenPlaceLoads,
                         ::testing::Values(scene_names::kWinter, scene_names::kDesert,
                                           scene_names::kMountain, scene_names::kCity,
                                           scene_names::kHighwaySunny, scene_names::kHighwayNight,
                                           scene_names::kHighwayRainy));

TEST(OpenPlaces, TheFreeRoamParkLoadsInTheRampScene) {
    testkit::GameContext game;
    // The same ramp scene serves career and free roam, and this stored flag picks the park. Here
    // the race UI hangs under the FreeRoam object, not at the top level as in the other places.
    game.store.set_int("FREEROAM", 1);
    game.load(scene_names::kRamps);
    game.simulate(1.0f);
    ASSERT_NE(game.engine.service<CarSceneManager>().active_car(), nullptr);
    EXPECT_NE(game.engine.find("FreeRoam/InRaceUI/UiCanvas/EndRun"), nullptr);
    for (const auto& entry : game.engine.log().entries())
        EXPECT_NE(entry.level, LogLevel::Error) << entry.text;
}

TEST(OpenPlaces, TwoWayTrafficDrivesBothWaysOneWayOnlyAhead) {
    // Mode 0 is one-way traffic and mode 1 is two-way. Each pass builds its own game, so cars from
    // the first mode can't be counted in the second.
    for (int mode : {0, 1}) {
        testkit::GameContext game;
        game.store.set_int("SelectedModeIndex", mode);
        game.load(scene_names::kHighwaySunny);
        game.simulate(3.0f);
        const auto* traffic = game.engine.find("Traffic")->get<TrafficController>();
        ASSERT_NE(traffic, nullptr);
        int oncoming = 0, ahead = 0;
        for (const auto& c : traffic->cars()) {
            const float vz = c.body->velocity().z;
            // Oncoming cars drive towards negative z. A car at a z speed between -5 and 5 counts
            // for neither side, so a nearly stopped one can't pass for traffic in either
            // direction.
            if (vz < -5.0f) ++oncoming;
            if (vz > 5.0f) ++ahead;
        }
        // Without this lower bound, mode 0 would also pass on an empty road, where the oncoming
        // count is 0 as well.
        EXPECT_GE(ahead + oncoming, 40) << "mode " << mode;
        if (mode == 0)
            EXPECT_EQ(oncoming, 0);
        else
            EXPECT_GT(oncoming, 10);
    }
}

TEST(OpenPlaces, IceOnTheSnowMapTakesMostOfTheGrip) {
    testkit::GameContext game;
    game.load(scene_names::kWinter);
    game.simulate(0.5f);
    auto* ice = game.engine.find("Map/IcePatches")->get<SurfaceGrip>();
    ASSERT_NE(ice, nullptr);
    ASSERT_FALSE(ice->patches.empty());
    const GripPatch& p = ice->patches.front();
    // The patch centre is a flat point: its y holds the world z, which is why it goes in as the
    // third coordinate.
    EXPECT_FLOAT_EQ(ice->scale_at({p.centre.x, 0.0f, p.centre.y}), 0.3f);
    // One unit past the radius is already off the ice, and the scale is back at a full 1.
    EXPECT_FLOAT_EQ(ice->scale_at({p.centre.x + p.radius + 1.0f, 0.0f, p.centre.y}), 1.0f);
    // The car parked on the patch: its tyres have a third of their grip.
    CarController* car = game.engine.service<CarSceneManager>().active_car();
    // Lifted by 0.3 so that the car drops onto the ice and doesn't start inside the ground; the
    // next second lets it land.
    car->transform().set_position({p.centre.x, car->transform().position().y + 0.3f, p.centre.y});
    game.simulate(1.0f);
    EXPECT_TRUE(ice->on_patch());
    // The normal friction slip is 2.2, so on the ice the wheel should hold 2.2 * 0.3 = 0.66.
    EXPECT_NEAR(car->wheels()[0]->settings().friction_slip, 2.2f * 0.3f, 1e-3f);
    // 25 units past the edge leaves room for the whole car, not just its centre, to be clear of
    // this patch.
    car->transform().set_position(
        {p.centre.x + p.radius + 25.0f, car->transform().position().y + 1.0f, p.centre.y});
    game.simulate(1.0f);
    // The value must return to 2.2 itself. A scale left in place would still show 0.66 here.
    EXPECT_NEAR(car->wheels()[0]->settings().friction_slip, 2.2f, 1e-3f)
        << "the grip comes back off the ice";
}

TEST(OpenPlaces, FallingOffTheMountainsCliffsPutsTheCarBackOnTheLastCheckpoint) {
    testkit::GameContext game;
    game.load(scene_names::kMountain);
    game.simulate(0.5f);
    Engine& e = game.engine;
    std::vector<CheckPoint*> checkpoints;
    e.find_objects_of_type(checkpoints);
    ASSERT_GE(checkpoints.size(), 4u);
    std::vector<RoamRespawn*> falls;
    e.find_objects_of_type(falls);
    ASSERT_FALSE(falls.empty());
    CarController* car = e.service<CarSceneManager>().active_car();
    // Taken after the first half second and before the car is moved, so it is the settled spawn
    // position that the first respawn is compared with.
    const Vec3 start = car->transform().position();
    // No checkpoint passed yet: back to the start.
    car->transform().set_position(falls[0]->transform().position());
    // The move only places the car inside the fall volume. The respawn happens while the game
    // steps, so the position can't be checked before this.
    game.simulate(0.5f);
    EXPECT_EQ(falls[0]->respawns, 1);
    EXPECT_LT(glm::length(car->transform().position() - start), 3.0f);
    // Through checkpoint 2, then off the cliff: back at checkpoint 2.
    CheckPoint* second = nullptr;
    // Picked by its number, because the order in which the engine finds objects says nothing about
    // the order on the track.
    for (CheckPoint* c : checkpoints)
        if (c->number == 2) second = c;
    ASSERT_NE(second, nullptr);
    car->transform().set_position(second->transform().position());
    game.simulate(0.5f);
    // Stops here if the checkpoint did not register; otherwise a wrong respawn point below could
    // be blamed on the fall volume.
    ASSERT_TRUE(second->passed);
    car->transform().set_position(falls[1]->transform().position());
    game.simulate(0.5f);
    EXPECT_LT(glm::length(car->transform().position() - second->transform().position()), 3.0f);
}

} // namespace
} // namespace siren
