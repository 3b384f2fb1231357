#include "game_fixture.h"
#include "platform/ads/ad_service.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"
#include "race/check_point.h"
#include "race/check_point_manager.h"
#include "vehicle/autopilot.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::HeadlessGame;

// With SIREN_SHOTS set (a folder; run under a display), the flows save their screenshots there.
void shot(HeadlessGame& game, const char* name) {
    const char* dir = std::getenv("SIREN_SHOTS");
    if (!dir || !*dir) return;
    std::string why;
    EXPECT_TRUE(game.app->screenshot(std::string(dir) + "/" + name, why)) << why;
}

// Boots into the menu, unlocks `level` of the family and clicks it in the level grid.
void open_level(HeadlessGame& game, int type, int level) {
    game.app->boot();
    auto r = game.run("wait 3.5\n"
                      "click MenuCanvas/TOSPanel/Accept\n"
                      "click MenuCanvas/GarageScreen/Play\n");
    ASSERT_TRUE(r.ok) << r.message;
    game.store().set_int(std::to_string(type) + "_level_locked_" + std::to_string(level), 1);
    r = game.run(std::string("click MenuCanvas/LevelPanel/") + (type == 0 ? "Ramps" : "Bumps") +
                 "\nframes 2\n");
    ASSERT_TRUE(r.ok) << r.message;
    // The grid pages three at a time.
    for (int page = 0; page < level / 3; ++page)
        ASSERT_TRUE(game.run("click MenuCanvas/LevelPanel/Next\nframes 2\n").ok);
    r = game.run("click MenuCanvas/LevelPanel/LevelsGrid/#" + std::to_string(level % 3) +
                 "\nwait 1\nexpect-scene RampsScene\n");
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/UiCanvas", 4.0f));
}

CarController* car(HeadlessGame& game) {
    return game.engine().service<CarSceneManager>().active_car();
}

TEST(RaceFailFlow, FourHurdlesDrivenIntoOnABumpLevelWreckTheCarOnTheLosePanel) {
    HeadlessGame probe("bump-probe");
    const WorldLevels& catalog = probe.app->levels().world(0);
    auto it = std::find_if(catalog.bumps.begin(), catalog.bumps.end(),
                           [](const LevelData& l) { return l.hurdles.size() >= 4; });
    ASSERT_NE(it, catalog.bumps.end()) << "a bump level with four hurdles";
    const LevelData& level = *it;

    HeadlessGame game("bump-wreck");
    open_level(game, 1, level.index);
    ASSERT_TRUE(game.active("ControlsCanvas/DamagePanel"));
    auto* pilot = game.engine().find_object_of_type<Autopilot>();
    ASSERT_NE(pilot, nullptr);
    // Steer into the first four hurdles met along the level's own line: up to each one's near
    // side and then round its end.
    std::vector<LevelBox> hurdles(level.hurdles.begin(), level.hurdles.end());
    const Vec3 start = car(game)->transform().position();
    std::sort(hurdles.begin(), hurdles.end(), [&](const LevelBox& a, const LevelBox& b) {
        return glm::distance(a.position, start) < glm::distance(b.position, start);
    });
    std::vector<AutopilotPoint> line{{start, 30.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        const Vec3 h = hurdles[i].position;
        const Vec3 from = line.back().position;
        Vec3 along = h - from;
        along.y = 0.0f;
        along = glm::normalize(along);
        // Round the hurdle on the side the level's own line passes it.
        Vec3 free = level.driving_line.front().position;
        for (const DrivingPoint& p : level.driving_line)
            if (glm::distance(p.position, h) < glm::distance(free, h)) free = p.position;
        Vec3 side = free - h;
        side -= along * glm::dot(side, along);
        side.y = 0.0f;
        side = glm::length(side) > 0.1f ? glm::normalize(side) : Vec3{along.z, 0.0f, -along.x};
        // Clip the hurdle's free end with half a metre of the car's side, and swing out by
        // the bar, so the car is hit and slides past rather than stopping against it.
        const float edge = hurdles[i].size.x * 0.5f + 0.5f;
        line.push_back({h - along * 9.0f + side * edge, 25.0f});
        line.push_back({h + side * (edge + 0.6f), 25.0f});
        line.push_back({h + along * 4.0f + side * 3.0f, 20.0f});
    }
    pilot->line = line;

    // The second hit: the panel at "50%" with the cracks over the view.
    ui::Text* health = game.find("ControlsCanvas/DamagePanel/Health")->get<ui::Text>();
    for (int i = 0; i < 60 * 60 && health->text != "50%"; ++i)
        game.engine().step(1.0f / 60.0f);
    EXPECT_EQ(health->text, "50%");
    EXPECT_TRUE(game.active("ControlsCanvas/CrackedScreen"));
    shot(game, "damage-panel.png");
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/FailScreen/LosePanel", 90.0f))
        << "damage " << game.find("ControlsCanvas/DamagePanel/Health")->get<ui::Text>()->text;
    const auto wrecked = game.run("expect-text ControlsCanvas/DamagePanel/Health 0%\n"
                                  "expect-active ControlsCanvas/FailScreen/ContinueOffer false\n");
    EXPECT_TRUE(wrecked.ok) << wrecked.message;
    EXPECT_GE(game.engine().log().count("HurdleCrash"), 4u);
    shot(game, "lose-panel.png");
    // The lose panel's RESTART plays the level again from scratch.
    auto r = game.run(
        "click ControlsCanvas/FailScreen/LosePanel/Restart\nwait 1.5\nexpect-scene RampsScene\n"
        "expect-active ControlsCanvas/FailScreen false\n");
    EXPECT_TRUE(r.ok) << r.message;
}

TEST(RaceFailFlow, PushedOffAtCheckpointTwoTheCarContinuesThereForAnAdAndFinishes) {
    HeadlessGame probe("ramp-probe");
    const WorldLevels& catalog = probe.app->levels().world(0);
    auto it = std::find_if(catalog.ramps.begin(), catalog.ramps.end(),
                           [](const LevelData& l) { return l.checkpoints.size() >= 2; });
    ASSERT_NE(it, catalog.ramps.end()) << "a ramp level with two checkpoints";

    HeadlessGame game("ramp-continue");
    open_level(game, 0, it->index);
    GameObject* second = nullptr;
    std::vector<CheckPoint*> checkpoints;
    game.engine().find_objects_of_type<CheckPoint>(checkpoints);
    for (auto* c : checkpoints)
        if (c->number == 2) second = &c->game_object();
    ASSERT_NE(second, nullptr);
    // Drive on until checkpoint 2 is the respawn point, then shove the car off the side.
    bool reached = false;
    for (int i = 0; i < 60 * 90 && !reached; ++i) {
        game.engine().step(1.0f / 60.0f);
        reached = CheckPointManager::Instance->GetCheckPointTransform() == &second->transform();
    }
    ASSERT_TRUE(reached) << "the autopilot did not reach checkpoint 2";
    Rigidbody* body = car(game)->game_object().get<Rigidbody>();
    body->set_velocity(body->velocity() + car(game)->transform().right() * 18.0f +
                       Vec3{0.0f, 4.0f, 0.0f});
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/FailScreen/ContinueOffer", 10.0f))
        << "no fall into a fail volume";
    EXPECT_FALSE(game.active("ControlsCanvas/FailScreen/LosePanel"));
    shot(game, "fail-screen.png");
    const std::size_t ads_before = game.engine().service<AdService>().shown_units().size();
    auto r = game.run("click ControlsCanvas/FailScreen/ContinueOffer/Continue\nframes 1\n"
                      "expect-active ControlsCanvas/FailScreen false\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(game.engine().service<AdService>().shown_units().size(), ads_before + 1)
        << "the continue cost an ad";
    EXPECT_LT(glm::distance(car(game)->transform().position(), second->transform().position()),
              0.05f);
    EXPECT_EQ(body->constraints(), RigidbodyConstraints::FreezeAll);
    ASSERT_TRUE(game.run_until_active("ControlsCanvas/EndScreen", 120.0f))
        << "the autopilot did not finish after the continue";
}

} // namespace
} // namespace siren
