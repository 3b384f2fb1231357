#include "content/game_content.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "content/highway/highway_scene.h"
#include "content/maps/open_map.h"
#include "content/obstacles.h"
#include "content/police_car.h"
#include "content/promo_popup.h"
#include "content/screens/level_cell.h"
#include "content/screens/loading_screen.h"
#include "progress/saved_state.h"

namespace siren {

const LevelData* LevelCatalog::find(GameplayType type, int index) const {
    const auto& list = type == GameplayType::Bumps ? bumps : ramps;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

std::string default_assets_dir() {
    if (const char* env = std::getenv("SIREN_ASSETS"); env && *env) return env;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Installed: <prefix>/bin/siren-stunts beside <prefix>/share/siren-stunts. A build tree
        // has the same share/siren-stunts at its top (a link to the source tree's assets), found
        // from any program below it: the game, the tests, the benchmarks.
        fs::path dir = exe.parent_path();
        for (int up = 0; up < 6 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
            const fs::path candidate = dir / "share" / "siren-stunts";
            const bool layout = up == 1 || fs::exists(dir / "CMakeCache.txt", ec);
            if (layout && fs::is_directory(candidate / "levels", ec)) return candidate.string();
        }
    }
    return "assets"; // a source checkout's assets, from its top folder
}

ui::FontSettings find_game_fonts(const std::string& assets_dir) {
    namespace fs = std::filesystem;
    // The assets may bring their own copy; else the system's, where the common distributions
    // put DejaVu.
    const std::string folders[] = {assets_dir + "/fonts",
                                   "/usr/share/fonts/truetype/dejavu",
                                   "/usr/share/fonts/dejavu-sans-fonts",
                                   "/usr/share/fonts/dejavu",
                                   "/usr/share/fonts/TTF",
                                   "/usr/local/share/fonts"};
    ui::FontSettings fonts;
    std::error_code ec;
    for (const auto& folder : folders) {
        const fs::path regular = fs::path(folder) / "DejaVuSans.ttf";
        const fs::path bold = fs::path(folder) / "DejaVuSans-Bold.ttf";
        if (fs::is_regular_file(regular, ec) && fs::is_regular_file(bold, ec)) {
            fonts.regular_path = regular.string();
            fonts.bold_path = bold.string();
            break;
        }
    }
    return fonts;
}

LevelCatalog load_level_catalog(const std::string& folder, std::vector<std::string>& problems) {
    LevelCatalog catalog;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) problems.push_back("cannot read the level folder " + folder + ": " + ec.message());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        auto r = load_level(f);
        if (!r.ok()) {
            problems.push_back(r.error);
            continue;
        }
        auto& list = r.level->family == LevelFamily::Bump ? catalog.bumps : catalog.ramps;
        list.push_back(std::move(*r.level));
    }
    for (auto* list : {&catalog.ramps, &catalog.bumps}) {
        std::sort(list->begin(), list->end(), [](const LevelData& a, const LevelData& b) { return a.index < b.index; });
        // Indexes must run 0, 1, 2...: the grid and the saved state count levels that way.
        for (std::size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].index != static_cast<int>(i)) {
                problems.push_back((*list)[i].file_name + ": index: expected " + std::to_string(i) +
                                   " (levels of a family are numbered without gaps)");
                list->resize(i);
                break;
            }
    }
    return catalog;
}

std::shared_ptr<const LevelCatalog> register_game_content(Engine& engine, const GameSettings& settings,
                                                          const ContentOptions& options) {
    std::vector<std::string> problems;
    const std::string assets = options.assets_dir.empty() ? default_assets_dir() : options.assets_dir;
    auto catalog = std::make_shared<LevelCatalog>(load_level_catalog(assets + "/levels", problems));
    for (const auto& p : problems) engine.log().error("Level: " + p);
    const int per_world = static_cast<int>(std::min(catalog->ramps.size(), catalog->bumps.size()));

    register_promo_popup(engine, settings.cross_promotion, assets);
    register_police_cars(engine);
    register_obstacle_templates(engine);
    register_cell_template(engine);
    engine.register_scene(scene_names::kBoot, [settings, per_world](Engine& e) { build_boot_scene(e, settings, per_world); });
    engine.register_scene(scene_names::kMenu, [](Engine& e) { build_menu_scene(e); });
    engine.register_scene(scene_names::kGarage, [](Engine& e) { build_menu_scene(e); });
    engine.register_scene(scene_names::kLoadScreen, [](Engine& e) { build_load_screen(e); });
    engine.register_scene(scene_names::kRamps, [catalog, options](Engine& e) { build_ramps_scene(e, *catalog, options); });
    engine.register_scene(scene_names::kWinter, [](Engine& e) { build_winter_scene(e); });
    engine.register_scene(scene_names::kDesert, [](Engine& e) { build_desert_scene(e); });
    engine.register_scene(scene_names::kMountain, [](Engine& e) { build_mountain_scene(e); });
    engine.register_scene(scene_names::kCity, [](Engine& e) { build_city_scene(e); });
    const HighwayOptions highway{.autopilot = options.autopilot};
    engine.register_scene(scene_names::kHighwaySunny, [highway](Engine& e) { build_highway_scene(e, HighwayWeather::Sunny, highway); });
    engine.register_scene(scene_names::kHighwayNight, [highway](Engine& e) { build_highway_scene(e, HighwayWeather::Night, highway); });
    engine.register_scene(scene_names::kHighwayRainy, [highway](Engine& e) { build_highway_scene(e, HighwayWeather::Rainy, highway); });
    return catalog;
}

} // namespace siren
