#include "content/game_content.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "content/police_car.h"
#include "menu/level_selection.h"

#include <charconv>
#include <map>

#ifndef SIREN_ASSETS_DIR
#define SIREN_ASSETS_DIR "assets"
#endif

namespace siren {

const LevelData* LevelCatalog::find(int gameplay_type, int index) const {
    if (!is_available(gameplay_type, index)) return nullptr;
    const auto& list = gameplay_type != 0 ? bumps : ramps;
    return &list[static_cast<std::size_t>(index)];
}

bool LevelCatalog::is_available(int gameplay_type, int index) const {
    const auto& refusals = gameplay_type != 0 ? bump_refusals : ramp_refusals;
    const auto& list = gameplay_type != 0 ? bumps : ramps;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return false;
    return static_cast<std::size_t>(index) >= refusals.size() || refusals[static_cast<std::size_t>(index)].empty();
}

std::string default_assets_dir() {
    if (const char* env = std::getenv("SIREN_ASSETS"); env && *env) return env;
    return SIREN_ASSETS_DIR;
}

namespace {

// "ramp_07.json" -> ramp level index 6; false for any other name.
bool level_of_file_name(const std::string& name, LevelFamily& family, int& index) {
    std::string_view rest = name;
    if (rest.rfind("ramp_", 0) == 0)
        family = LevelFamily::Ramp;
    else if (rest.rfind("bump_", 0) == 0)
        family = LevelFamily::Bump;
    else
        return false;
    rest.remove_prefix(5);
    if (rest.size() < 6 || rest.substr(rest.size() - 5) != ".json") return false;
    rest.remove_suffix(5);
    int number = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (ec != std::errc() || end != rest.data() + rest.size() || number < 1 || number > 1000) return false;
    index = number - 1;
    return true;
}

struct FamilySlots {
    std::map<int, LevelData> levels;
    std::map<int, std::string> refusals;
};

void fill(const FamilySlots& slots, LevelFamily family, std::vector<LevelData>& levels,
          std::vector<std::string>& refusals, std::vector<std::string>& problems) {
    int count = 0;
    if (!slots.levels.empty()) count = std::max(count, slots.levels.rbegin()->first + 1);
    if (!slots.refusals.empty()) count = std::max(count, slots.refusals.rbegin()->first + 1);
    levels.assign(static_cast<std::size_t>(count), LevelData{});
    refusals.assign(static_cast<std::size_t>(count), std::string());
    for (int i = 0; i < count; ++i) {
        LevelData& slot = levels[static_cast<std::size_t>(i)];
        if (auto it = slots.levels.find(i); it != slots.levels.end()) {
            slot = it->second;
            continue;
        }
        slot.family = family;
        slot.index = i;
        auto refused = slots.refusals.find(i);
        refusals[static_cast<std::size_t>(i)] =
            refused != slots.refusals.end() ? refused->second : "no level file";
        if (refused == slots.refusals.end())
            problems.push_back(std::string(level_family_name(family)) + " level " + std::to_string(i + 1) +
                               ": no level file; the level is unavailable");
    }
}

} // namespace

LevelCatalog load_level_catalog(const std::string& folder, std::vector<std::string>& problems) {
    LevelCatalog catalog;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    if (ec) problems.push_back("cannot read the level folder " + folder + ": " + ec.message());
    std::sort(files.begin(), files.end());
    FamilySlots ramps, bumps;
    for (const auto& f : files) {
        LevelFamily named_family = LevelFamily::Ramp;
        int named_index = 0;
        const bool named = level_of_file_name(f.filename().string(), named_family, named_index);
        auto r = load_level(f);
        if (r.ok()) {
            FamilySlots& slots = r.level->family == LevelFamily::Bump ? bumps : ramps;
            const int index = r.level->index;
            if (slots.levels.count(index) != 0) {
                problems.push_back(r.level->file_name + ": index: level " + std::to_string(index + 1) +
                                   " is already given by " + slots.levels[index].file_name + "; file ignored");
                continue;
            }
            slots.refusals.erase(index);
            slots.levels.emplace(index, std::move(*r.level));
            continue;
        }
        if (!named) {
            problems.push_back(r.error);
            continue;
        }
        // Only this level is lost: it stays in the grid as unavailable.
        FamilySlots& slots = named_family == LevelFamily::Bump ? bumps : ramps;
        problems.push_back(r.error + " (level " + std::to_string(named_index + 1) + " is unavailable)");
        if (slots.levels.count(named_index) == 0) slots.refusals.emplace(named_index, r.error);
    }
    fill(ramps, LevelFamily::Ramp, catalog.ramps, catalog.ramp_refusals, problems);
    fill(bumps, LevelFamily::Bump, catalog.bumps, catalog.bump_refusals, problems);
    return catalog;
}

void wire_level_availability(Engine& engine, std::shared_ptr<const LevelCatalog> catalog) {
    std::vector<LevelSelection*> grids;
    engine.find_objects_of_type<LevelSelection>(grids, true);
    for (LevelSelection* grid : grids)
        grid->levelAvailable = [catalog](int type, int level) { return catalog->is_available(type, level); };
}

std::shared_ptr<const LevelCatalog> register_game_content(Engine& engine, const GameSettings& settings,
                                                          const ContentOptions& options) {
    std::vector<std::string> problems;
    const std::string assets = options.assets_dir.empty() ? default_assets_dir() : options.assets_dir;
    auto catalog = std::make_shared<LevelCatalog>(load_level_catalog(assets + "/levels", problems));
    for (const auto& p : problems) engine.log().error("Level: " + p);
    const int per_world = static_cast<int>(std::min(catalog->ramps.size(), catalog->bumps.size()));

    register_police_cars(engine);
    register_cell_template(engine);
    engine.register_scene(kBootScene, [settings, per_world](Engine& e) { build_boot_scene(e, settings, per_world); });
    engine.register_scene(kMenuScene, [catalog](Engine& e) {
        build_menu_scene(e);
        wire_level_availability(e, catalog);
    });
    engine.register_scene(kGarageScene, [catalog](Engine& e) {
        build_menu_scene(e);
        wire_level_availability(e, catalog);
    });
    engine.register_scene(kLoadScene, [](Engine& e) { build_load_screen(e); });
    engine.register_scene(kRampsScene, [catalog, options](Engine& e) { build_ramps_scene(e, *catalog, options); });
    return catalog;
}

} // namespace siren
