/*
 * Tests the paged level grid on a small hand-built engine with three worlds and a minimal cell.
 * LevelSelection draws three cells per page from the world chosen in CareerManager and from lock
 * and star values in the store. The tests change that state, have the grid redraw through
 * SetLevels, SetWorldData or a page turn, and then read the new cells. A changed store value shows
 * only after such a redraw, and the page number survives a change of world.
 */
#include "ads/ads_manager.h"
#include "menu/level_cell.h"
#include "menu/level_selection.h"
#include "platform/loader/scene_loader.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/career_manager.h"
#include "support/game_context.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// A bare cell template with every widget a cell fills, and a grid panel.
struct GridTest : ::testing::Test {
    // The short load time lets the click test reach the new scene within one simulated second. The
    // references below bind to members of this context, so it has to be declared first.
    testkit::GameContext game{{.engine = {.scene_load_seconds = 0.1f}}};
    Engine& engine = game.engine;
    PrefStore& store = game.store;
    LevelSelection* grid = nullptr;
    GameObject* next = nullptr;
    GameObject* previous = nullptr;

    void SetUp() override {
        engine.register_template("cell", [](GameObject& root) {
            Engine& e = root.engine();
            root.add<ui::Button>();
            auto& cell = root.add<LevelCell>();
            cell.text = &e.create_object("Text", &root.transform()).add<ui::Text>();
            cell.stars = &e.create_object("Stars", &root.transform()).add<ui::Image>();
            // Bars start empty and the overlays below start hidden, so whatever a test finds
            // filled or visible was set by the grid.
            cell.stars->fill_amount = 0.0f;
            cell.StarFiller = &e.create_object("Filler", &root.transform()).add<ui::Image>();
            cell.StarFiller->fill_amount = 0.0f;
            GameObject& locked = e.create_object("Locked", &root.transform());
            locked.set_active(false);
            cell.locked = &locked;
            GameObject& selected = e.create_object("Selected", &root.transform());
            selected.set_active(false);
            cell.selected = &selected;
        });
        engine.register_scene("RampsScene", [](Engine& e) { e.create_object("Level"); });
        engine.register_scene("LoadScreen", [](Engine& e) { e.create_object("Loading"); });
        engine.build([&] {
            auto& career = engine.create_object("Career").add<CareerManager>();
            // The three lists run in parallel, with the world as index: world 1 is "desert" with 9
            // levels. A new world needs an entry in each.
            career.WorldsPrefsIds = {"city", "desert", "snow"};
            career.WorldsLevelsNumber = {20, 9, 20};
            career.WorldsSceneName = {"RampsScene", "RampsScene", "RampsScene"};
            auto& panel = engine.create_object("Panel");
            engine.create_object("LevelsGrid", &panel.transform());
            grid = &panel.add<LevelSelection>();
            next = &engine.create_object("Next", &panel.transform());
            previous = &engine.create_object("Previous", &panel.transform());
            grid->next_btn = &next->add<ui::Button>();
            grid->previous_btn = &previous->add<ui::Button>();
        });
        // One step lets the new components start before a test uses them.
        engine.step(0.02f);
    }

    // Returns the cells of the page as drawn now. Fetch them again after every redraw; pointers
    // from an earlier call belong to the previous page.
    std::vector<LevelCell*> cells() {
        std::vector<LevelCell*> out;
        for (Transform* t : grid->container()->transform().children())
            if (auto* c = t->game_object().get<LevelCell>()) out.push_back(c);
        return out;
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (LevelCell* c : cells())
            out.push_back(c->text->text);
        return out;
    }
    // Pages count from 0. The loops end only when the current page equals the target, so it has to
    // be a page that the grid can reach.
    void go_to_page(int page) {
        while (grid->current_tab() < page)
            grid->NextPage();
        while (grid->current_tab() > page)
            grid->PreviousPage();
    }
};

TEST_F(GridTest, PagesThroughLevelsThreeAtATime) {
    const struct {
        // At three levels a page, 20 levels fill pages 0 to 5 and leave two for page 6. 18 divide
        // evenly, so page 5 is the last and no empty page follows; 19 leave a single cell.
        int total;
        int last_page;
        std::vector<std::string> last_labels;
    } cases[] = {
        {20, 6, {"LEVEL 19", "LEVEL 20"}},
        {18, 5, {"LEVEL 16", "LEVEL 17", "LEVEL 18"}},
        {19, 6, {"LEVEL 19"}},
    };
    for (const auto& c : cases) {
        // The page has to be reset first, because SetWorldData keeps the current one.
        go_to_page(0);
        grid->SetWorldData(c.total);
        EXPECT_EQ(labels(), (std::vector<std::string>{"LEVEL 1", "LEVEL 2", "LEVEL 3"}));
        EXPECT_FALSE(previous->active_self());
        EXPECT_TRUE(next->active_self());
        // Stops one short of the last page: both buttons show on the middle pages, and the last
        // one is checked on its own after the loop.
        for (int p = 1; p < c.last_page; ++p) {
            grid->NextPage();
            EXPECT_TRUE(previous->active_self() && next->active_self()) << c.total << " page " << p;
        }
        grid->NextPage();
        EXPECT_EQ(labels(), c.last_labels) << c.total;
        EXPECT_FALSE(next->active_self()) << c.total;
    }
    go_to_page(0);
    grid->SetWorldData(0);
    EXPECT_TRUE(cells().empty());
    EXPECT_TRUE(next->active_self()); // the last page works out to -1
}

TEST_F(GridTest, AShorterWorldLeavesAnEmptyPageWithBothButtons) {
    grid->SetWorldData(20);
    go_to_page(6);
    // Nine levels fill pages 0 to 2, but the grid stays on page 6. Three steps back reach page 3,
    // still empty, and only the fourth reaches page 2 with levels 7 to 9.
    grid->SetWorldData(9);
    EXPECT_TRUE(cells().empty());
    EXPECT_TRUE(previous->active_self());
    EXPECT_TRUE(next->active_self());
    for (int i = 0; i < 3; ++i)
        grid->PreviousPage();
    EXPECT_TRUE(cells().empty()); // page 3 lies past the world's last page too
    grid->PreviousPage();
    EXPECT_EQ(labels(), (std::vector<std::string>{"LEVEL 7", "LEVEL 8", "LEVEL 9"}));
}

TEST_F(GridTest, LocksHighlightAndStarsFollowTheSavedState) {
    grid->SetGameplayType(0);
    auto c = cells();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_TRUE(c[0]->game_object().get<ui::Button>()->interactable());
    EXPECT_TRUE(c[0]->selected->active_self());
    for (int i : {1, 2}) {
        EXPECT_FALSE(c[i]->game_object().get<ui::Button>()->interactable());
        EXPECT_TRUE(c[i]->locked->active_self());
    }
    // The key holds the gameplay type first and the level's index from 0 last, so this opens LEVEL
    // 2. The highlight then moves from the first cell to the second.
    store.set_int("0_level_locked_1", 1);
    store.set_int("city_level_stars_0", 2);
    grid->SetLevels();
    c = cells();
    EXPECT_FALSE(c[0]->selected->active_self());
    EXPECT_TRUE(c[1]->selected->active_self());
    // Two stars of three. The two bars use slightly different figures: the tolerance of 0.0001 on
    // the second accepts 0.666 but not 2/3.
    EXPECT_NEAR(c[0]->stars->fill_amount, 0.6666f, 1e-3f);
    EXPECT_NEAR(c[0]->StarFiller->fill_amount, 0.666f, 1e-4f);
    // A lock value of 2 opens the cell but gives neither the star bar nor the highlight.
    store.set_int("0_level_locked_2", 2);
    store.set_int("city_level_stars_2", 3);
    grid->SetLevels();
    c = cells();
    EXPECT_TRUE(c[2]->game_object().get<ui::Button>()->interactable());
    EXPECT_FALSE(c[2]->locked->active_self());
    EXPECT_FLOAT_EQ(c[2]->stars->fill_amount, 0.0f);
    EXPECT_FALSE(c[2]->selected->active_self());
    EXPECT_FLOAT_EQ(c[2]->StarFiller->fill_amount, 1.0f);
}

// Each world has its own levels and so its own locks: LEVEL 3 finished in the city opens LEVEL 4
// of the city only, and LEVEL 1 of every world and family is open from the start.
TEST_F(GridTest, EachWorldAndFamilyHasItsOwnLocks) {
    CareerManager& career = *CareerManager::Instance;
    // The world has to be set before the grid redraws, since the lock keys depend on it. The page
    // is left alone, so the same call serves page 0 and page 1.
    const auto open_cells = [&](int world, int type) {
        career.SetWorldData(world);
        grid->SetGameplayType(type);
        grid->SetLevels();
        std::vector<bool> open;
        for (LevelCell* c : cells())
            open.push_back(c->game_object().get<ui::Button>()->interactable());
        return open;
    };
    // The level end in the city (world 0) opens LEVEL 4 of ramps under the key saves hold.
    career.SetWorldData(0);
    store.set_int("GameplayType", 0);
    // Index 3 is LEVEL 4. The key takes its type from GameplayType in the store, so that has to be
    // written first. World 0 has no prefix in its key, while other worlds put their id in front,
    // as "desert" does below.
    career.SetLevelLockedState(3, 1);
    ASSERT_EQ(store.get_int("0_level_locked_3"), 1);
    // The desert's bump LEVEL 2 (world 1).
    career.SetWorldData(1);
    store.set_int("GameplayType", 1);
    career.SetLevelLockedState(1, 1);
    ASSERT_EQ(store.get_int("desert_1_level_locked_1"), 1);
    // All six pairs of world and type are checked, although only two had a level opened, so a lock
    // leaking into another world or type shows up as an extra open cell.
    const struct {
        int world, type;
        std::vector<bool> page1; // LEVEL 4 to 6
        bool level2;
    } cases[] = {
        {0, 0, {true, false, false}, false},  {0, 1, {false, false, false}, false},
        {1, 0, {false, false, false}, false}, {1, 1, {false, false, false}, true},
        {2, 0, {false, false, false}, false}, {2, 1, {false, false, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "world " << c.world << " type " << c.type);
        // The previous case ended on page 1, and the first check needs page 0.
        while (grid->current_tab() > 0)
            grid->PreviousPage();
        const std::vector<bool> first = open_cells(c.world, c.type);
        ASSERT_EQ(first.size(), 3u);
        EXPECT_TRUE(first[0]) << "LEVEL 1 is open in every world and family";
        EXPECT_EQ(first[1], c.level2);
        grid->NextPage();
        EXPECT_EQ(open_cells(c.world, c.type), c.page1);
    }
}

TEST_F(GridTest, ClickingABumpLevelStoresItAndStartsTheWorldScene) {
    engine.build([&] { engine.create_object("Ads").add<AdsManager>(); });
    engine.step(0.02f);
    grid->SetGameplayType(1);
    EXPECT_EQ(store.get_int("GameplayType"), 1);
    EXPECT_EQ(store.pending_changes(), 0u); // the gameplay type is saved at once
    // Index 4 is LEVEL 5, the middle cell of page 1, which holds levels 4 to 6.
    store.set_int("1_level_locked_4", 1);
    grid->NextPage();
    auto c = cells();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1]->text->text, "LEVEL 5");
    // Set to 1 beforehand, so the 0 read after the click proves that the click cleared it.
    store.set_int("FREEROAM", 1);
    c[1]->game_object().get<ui::Button>()->on_click.invoke();
    // The chosen level is stored as an index under a key ending in the gameplay type, so LEVEL 5
    // of type 1 is stored as 4.
    EXPECT_EQ(store.get_int("current_selected_level1"), 4);
    EXPECT_EQ(store.get_int("FREEROAM"), 0);
    EXPECT_TRUE(c[1]->selected->active_self());
    EXPECT_FALSE(c[0]->selected->active_self());
    engine.simulate(1.0f, 0.02f);
    EXPECT_EQ(engine.active_scene_name(), "RampsScene");
}

} // namespace
} // namespace siren
