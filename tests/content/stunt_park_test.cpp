// The free-roam stunt park: every feature a short drive from the start and from the others,
// and the gap jump straight ahead cleared at full throttle from the start.

#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "progress/saved_state.h"
#include "support/game_context.h"
#include "vehicle/player_driver.h"

#include <gtest/gtest.h>
#include <map>

namespace siren {
namespace {

struct StuntParkTest : ::testing::Test {
    testkit::GameContext game;
    void SetUp() override {
        game.store.set_int(saved_state::kFreeRoam, 1);
        game.load(scene_names::kRamps);
        game.simulate(0.5f);
    }
    Transform& park() { return game.engine.find("FreeRoam/StuntPark")->transform(); }
};

// The park was 420 m across with its half-pipe 150 m from the nearest ramp and 210 m between its
// features; now the start is by the kickers and every feature a few seconds from the next.
TEST_F(StuntParkTest, EveryFeatureIsAShortDriveFromTheStartAndFromAnother) {
    CarController* car = game.engine.service<CarSceneManager>().active_car();
    ASSERT_NE(car, nullptr);
    const Vec3 start = car->transform().position();
    std::map<std::string, std::vector<Vec3>> features;
    for (Transform* c : park().children())
        features[c->game_object().name()].push_back(c->position());
    const struct {
        const char* name;
        std::size_t count;
    } expected[] = {{"HalfPipe", 1}, {"BankedLoop", 1}, {"Platform", 2},
                    {"Ramp", 7},     {"Cone", 30},      {"Crate", 30}};
    std::vector<Vec3> big; // what a player drives to: the ramps, half-pipe, loop, platforms
    for (const auto& f : expected) {
        SCOPED_TRACE(f.name);
        ASSERT_EQ(features[f.name].size(), f.count);
        if (f.count <= 7) big.insert(big.end(), features[f.name].begin(), features[f.name].end());
    }
    const auto flat = [](Vec3 a, Vec3 b) { return glm::distance(Vec2(a.x, a.z), Vec2(b.x, b.z)); };
    float from_start = 1e9f, widest = 0.0f;
    for (std::size_t i = 0; i < big.size(); ++i) {
        from_start = std::min(from_start, flat(start, big[i]));
        float nearest = 1e9f;
        for (std::size_t j = 0; j < big.size(); ++j) {
            if (i == j) continue;
            nearest = std::min(nearest, flat(big[i], big[j]));
            widest = std::max(widest, flat(big[i], big[j]));
        }
        EXPECT_LT(nearest, 55.0f) << "a feature alone at " << big[i].x << ", " << big[i].z;
    }
    EXPECT_LT(from_start, 50.0f) << "the first feature is near the start";
    EXPECT_LT(widest, 160.0f) << "all of them within a few seconds of each other";
    // The cones and the crates stand among them, not far out on the flat.
    for (const char* small : {"Cone", "Crate"})
        for (const Vec3& p : features[small]) {
            float nearest = 1e9f;
            for (const Vec3& b : big)
                nearest = std::min(nearest, flat(p, b));
            EXPECT_LT(nearest, 70.0f) << small << " at " << p.x << ", " << p.z;
        }
}

TEST_F(StuntParkTest, FullThrottleFromTheStartClearsTheGapJump) {
    CarController* car = game.engine.service<CarSceneManager>().active_car();
    ASSERT_NE(car, nullptr);
    std::vector<Vec3> platforms;
    for (Transform* c : park().children())
        if (c->game_object().name() == "Platform") platforms.push_back(c->position());
    ASSERT_EQ(platforms.size(), 2u);
    const float gap_from = std::min(platforms[0].z, platforms[1].z) + 15.0f;
    const float gap_to = std::max(platforms[0].z, platforms[1].z) - 15.0f;
    auto* driver = game.engine.find_object_of_type<PlayerDriver>();
    ASSERT_NE(driver, nullptr);
    driver->scripted = DriveInput{1.0f, 0.0f, 0.0f, false};
    float lowest_over_gap = 100.0f;
    bool landed = false;
    for (int i = 0; i < 60 * 15 && !landed; ++i) {
        game.engine.step(1.0f / 60.0f);
        const Vec3 p = car->transform().position();
        if (p.z > gap_from && p.z < gap_to) lowest_over_gap = std::min(lowest_over_gap, p.y);
        landed = p.z > gap_to + 3.0f && p.y > 3.5f;
    }
    EXPECT_TRUE(landed) << "on the far platform";
    EXPECT_GT(lowest_over_gap, 3.0f) << "the car never dropped into the gap";
}

} // namespace
} // namespace siren
