// The career's levels as the game loads them: every world its own twenty of each family, the
// world table's counts the shipped ones, and "RampsScene" built in the current world's look.

#include "content/game_content.h"
#include "content/levels/world_table.h"
#include "platform/prefs/pref_store.h"
#include "platform/render/render_system.h"
#include "platform/render/static_batch.h"
#include "progress/career_manager.h"
#include "race/player_reposition.h"
#include "support/game_context.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace siren {
namespace {

TEST(LevelCatalog, EveryWorldShipsItsOwnTwentyLevelsOfEachFamilyAndTheCareerCountsThem) {
    testkit::GameContext game;
    ASSERT_EQ(game.levels->worlds.size(), 3u);
    EXPECT_EQ(game.levels->counts(), (std::vector<int>{20, 20, 20}));
    for (int w = 0; w < 3; ++w) {
        EXPECT_EQ(game.levels->world(w).ramps.size(), 20u);
        EXPECT_EQ(game.levels->world(w).bumps.size(), 20u);
    }
    EXPECT_NE(game.levels->find(0, GameplayType::Ramps, 0)->name,
              game.levels->find(1, GameplayType::Ramps, 0)->name);
    EXPECT_EQ(game.levels->find(2, GameplayType::Bumps, 20), nullptr);
    EXPECT_EQ(game.levels->find(3, GameplayType::Bumps, 0), nullptr);

    game.load("Boot");
    ASSERT_TRUE(CareerManager::Instance);
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(CareerManager::Instance->GetWorldLevelsNumber(w), 20) << w;
}

TEST(LevelCatalog, AMissingWorldFolderIsReportedAndOffersNoLevel) {
    testkit::TempFolder dir("catalog");
    std::filesystem::create_directories(dir.path() / "city");
    std::filesystem::copy_file(std::filesystem::path(default_assets_dir()) / "levels" / "city" /
                                   "ramp_01.json",
                               dir.path() / "city" / "ramp_01.json");
    std::vector<std::string> problems;
    const LevelCatalog catalog = load_level_catalog(dir.path().string(), problems);
    ASSERT_EQ(catalog.worlds.size(), 3u);
    EXPECT_EQ(catalog.world(0).ramps.size(), 1u);
    // A world offers a level number only when both families have it.
    EXPECT_EQ(catalog.counts(), (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("desert"), std::string::npos);
    EXPECT_NE(problems[1].find("snow"), std::string::npos);
}

// The level scene takes the current world's look and builds that world's levels, with the solid
// ground and its fail volume under the chosen one.
TEST(LevelCatalog, RampsSceneShowsTheCurrentWorldsLevelsInItsLook) {
    for (int w = 0; w < 3; ++w) {
        SCOPED_TRACE(w);
        testkit::GameContext game;
        game.load("Boot");
        ASSERT_TRUE(CareerManager::Instance);
        CareerManager::Instance->SetWorldData(w);
        game.store.set_int("GameplayType", 0);
        game.store.set_int("current_selected_level0", 4);
        game.load("RampsScene");
        game.engine.step(0.02f);
        const WorldInfo& world = world_table::worlds()[static_cast<std::size_t>(w)];
        const RenderSettings& look = game.engine.service<RenderSystem>().settings();
        EXPECT_EQ(look.fog_color, world.look.fog_color);
        EXPECT_EQ(look.sky_horizon, world.look.sky_horizon);
        GameObject* level = game.engine.find("ramp_5");
        ASSERT_NE(level, nullptr);
        EXPECT_TRUE(level->active_in_hierarchy());
        const LevelData& data = *game.levels->find(w, GameplayType::Ramps, 4);
        ASSERT_NE(level->transform().find("Ground"), nullptr);
        const Transform* ground_fail = level->transform().find("FailVolumes/GroundFail");
        ASSERT_NE(ground_fail, nullptr);
        EXPECT_NE(ground_fail->game_object().get<PlayerReposition>(), nullptr);
        EXPECT_NEAR(ground_fail->position().y, ground_fail_volume(data).position.y, 1e-3f);
        // The scenery of the world stands beside the track.
        GameObject* scenery = game.engine.find("Scenery");
        ASSERT_NE(scenery, nullptr);
        EXPECT_GT(scenery->transform().child_count(), 20u);
        // It is static: merged into a few draws per look and grid cell at the start.
        const StaticBatch* batch = scenery->get<StaticBatch>();
        ASSERT_NE(batch, nullptr);
        EXPECT_GT(batch->merged_renderers(), 20);
        EXPECT_LT(batch->batches() * 2, batch->merged_renderers()); // two items a draw or more
    }
}

} // namespace
} // namespace siren
