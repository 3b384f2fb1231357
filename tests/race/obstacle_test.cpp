/*
 * Checks how a marker picks an obstacle template from the scene's database and places the copy it
 * makes. A test fills the database, creates markers and steps the engine once; the obstacle is
 * then found in the marker's instantiatedObstacle. Each template names its copy after itself, so
 * the name tells which entry was drawn. Lists with one entry make a draw certain, while the last
 * two tests cover the randomness itself.
 */
#include "race/obstacle_spawn.h"
#include "race/obstacles_db.h"
#include "support/game_context.h"

#include <gtest/gtest.h>
#include <set>

namespace siren {
namespace {

// A scene with an obstacle database of plain templates (each named after itself) and markers.
struct ObstacleTest : ::testing::Test {
    testkit::GameContext game{{.register_content = false}};
    Engine& engine = game.engine;
    ObstaclesDB* db = nullptr;

    void SetUp() override {
        // Capturing the bare pointer is fine because the names are string literals, which live as
        // long as the program.
        for (const char* name : {"Cone", "Barrel", "Crate", "Barrier", "Bus", "Container", "Rock"})
            engine.register_template(name, [name](GameObject& root) {
                root.set_name(name);
                root.transform().set_local_scale({1.5f, 1.5f, 1.5f}); // the template's own size
            });
    }
    // Not part of SetUp, so that a test can first run a marker with no database in the scene.
    void with_db(std::vector<const char*> normal, std::vector<const char*> big) {
        db = &engine.create_object("ObstaclesDB").add<ObstaclesDB>();
        for (const char* n : normal)
            db->NormalObstacles.push_back(engine.load_template(n));
        for (const char* n : big)
            db->BigObstacles.push_back(engine.load_template(n));
    }
    // The flags are set after the component is added, so the obstacle has to be looked for after
    // the next engine step.
    ObstacleSpawn& marker(bool normal, bool big, Vec3 at = {}, float yaw = 0.0f,
                          float scale = 1.0f) {
        GameObject& o = engine.create_object("Marker");
        o.transform().set_position(at);
        o.transform().set_euler_angles({0.0f, yaw, 0.0f});
        o.transform().set_local_scale({scale, scale, scale});
        auto& s = o.add<ObstacleSpawn>();
        s.isNormalObstacle = normal;
        s.isBigObstacle = big;
        return s;
    }
    // Gives an empty name when nothing was made, so a missing obstacle fails the comparison
    // instead of dereferencing null.
    std::string made(const ObstacleSpawn& s) const {
        return s.instantiatedObstacle ? s.instantiatedObstacle->name() : "";
    }
};

TEST_F(ObstacleTest, AMarkerWithNoFlagDrawsFromTheNormalListAndBothFlagsDrawNormalToo) {
    with_db({"Cone"}, {"Bus"});
    auto& none = marker(false, false);
    auto& both = marker(true, true);
    auto& big = marker(false, true);
    engine.step(0.02f);
    // The marker without flags has its own normal flag turned on, not just a normal obstacle. The
    // big list is used when the big flag stands alone.
    EXPECT_TRUE(none.isNormalObstacle);
    EXPECT_EQ(made(none), "Cone");
    EXPECT_EQ(made(both), "Cone");
    EXPECT_EQ(made(big), "Bus");
}

TEST_F(ObstacleTest, AListOfOneGivesEveryMarkerThatTemplate) {
    // The big list is filled as well, so a draw from the wrong list would show up as Rock or Bus.
    with_db({"Crate"}, {"Rock", "Bus"});
    std::vector<ObstacleSpawn*> markers;
    for (int i = 0; i < 20; ++i)
        markers.push_back(&marker(true, false, {static_cast<float>(i) * 3.0f, 0.0f, 0.0f}));
    engine.step(0.02f);
    for (auto* m : markers)
        EXPECT_EQ(made(*m), "Crate");
}

TEST_F(ObstacleTest, ARotatedScaledMarkerGetsItsObstacleInPlaceTurnedAtTheTemplatesOwnSize) {
    with_db({"Barrel"}, {});
    auto& m = marker(true, false, {4.0f, 1.0f, -7.0f}, 90.0f, 2.0f);
    engine.step(0.02f);
    ASSERT_TRUE(m.instantiatedObstacle);
    Transform& t = m.instantiatedObstacle->transform();
    EXPECT_EQ(t.parent(), &m.transform());
    EXPECT_NEAR(glm::distance(t.position(), Vec3{4.0f, 1.0f, -7.0f}), 0.0f, 1e-4f);
    // The difference is taken as an angle, so an equivalent reading such as -270 degrees would
    // pass too.
    EXPECT_NEAR(delta_angle(t.euler_angles().y, 90.0f), 0.0f, 1e-3f);
    // The obstacle is a child of a marker scaled by 2, so keeping its world size of 1.5 takes a
    // local scale of 0.75. Left at 1.5, it would come out at 3.
    const Vec3 s = t.lossy_scale();
    EXPECT_NEAR(s.x, 1.5f, 1e-4f) << "the marker's scale of 2 does not resize it";
    EXPECT_NEAR(s.y, s.x, 1e-4f);
}

TEST_F(ObstacleTest, NoDatabaseAnEmptyListOrAnEmptyEntryCreatesNothing) {
    auto& early = marker(true, false);
    engine.step(0.02f);
    EXPECT_FALSE(early.instantiatedObstacle);
    // The normal list is empty while the big one has an entry, which shows that a normal marker
    // does not fall back on the other list.
    with_db({}, {"Bus"});
    db->BigObstacles.push_back(Template{});
    auto& empty = marker(true, false);
    engine.step(0.02f);
    EXPECT_FALSE(empty.instantiatedObstacle);
    // With the bus gone, the draw can hit nothing but the empty template, so this case does not
    // depend on chance.
    db->BigObstacles.erase(db->BigObstacles.begin()); // only the empty entry left
    auto& blank = marker(false, true);
    engine.step(0.02f);
    EXPECT_FALSE(blank.instantiatedObstacle);
}

TEST_F(ObstacleTest, MarkersDrawIndependentlyWithTheEnginesRandomNumbers) {
    with_db({"Cone", "Barrel", "Crate", "Barrier"}, {});
    std::vector<ObstacleSpawn*> markers;
    // If the draws are even, the chance that forty of them miss a given template is 0.75 to the
    // power of 40, about one in 100,000.
    for (int i = 0; i < 40; ++i)
        markers.push_back(&marker(true, false));
    engine.step(0.02f);
    std::set<std::string> kinds;
    for (auto* m : markers)
        kinds.insert(made(*m));
    EXPECT_EQ(kinds.size(), 4u) << "forty draws reach every template";
}

TEST(ObstacleSeed, TheSameSeedGivesTheSameObstaclesAndAnotherSeedOthers) {
    auto draw = [](std::uint64_t seed) {
        // Each call builds a whole new game, so no random state carries over from one draw to the
        // next.
        testkit::GameContext game{{.engine = {.seed = seed}, .register_content = false}};
        std::vector<std::string> names;
        const char* kinds[] = {"A", "B", "C", "D"};
        auto& db = game.engine.create_object("ObstaclesDB").add<ObstaclesDB>();
        for (const char* n : kinds) {
            game.engine.register_template(n, [n](GameObject& root) { root.set_name(n); });
            db.NormalObstacles.push_back(game.engine.load_template(n));
        }
        std::vector<ObstacleSpawn*> markers;
        for (int i = 0; i < 12; ++i)
            markers.push_back(&game.engine.create_object("M").add<ObstacleSpawn>());
        game.engine.step(0.02f);
        for (auto* m : markers)
            names.push_back(m->instantiatedObstacle->name());
        return names;
    };
    EXPECT_EQ(draw(5), draw(5));
    // Twelve draws from four kinds give 4 to the power of 12, about 16.8 million sequences, so two
    // seeds are very unlikely to agree by accident.
    EXPECT_NE(draw(5), draw(6));
}

} // namespace
} // namespace siren
