/*
 * Loads the game's tables and level files, answers which levels can be played, finds the assets
 * and fonts, and registers the scenes. Control starts in register_game_content: the tables come
 * first, because the level catalogue walks the world table to find its folders. The finished
 * catalogue is then shared, read-only, by the menu's availability check, the replay hooks and the
 * level scene. A broken or absent level file costs only its own slot, so the numbers of the other
 * levels stay put.
 */
#include "content/game_content.h"

#include "content/highway/highway_scene.h"
#include "content/levels/car_table.h"
#include "content/levels/world_table.h"
#include "content/maps/open_map.h"
#include "content/obstacles.h"
#include "content/police_car.h"
#include "content/promo_popup.h"
#include "content/screens/level_cell_builder.h"
#include "content/screens/loading_screen_builder.h"
#include "menu/level_selection.h"
#include "platform/ui/system_fonts.h"
#include "progress/career_manager.h"
#include "progress/saved_state.h"
#include "replay/replay.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace siren {

// The level list decides whether the index exists and the refusal list whether it can be played.
// An index beyond the refusals counts as not refused, so a WorldLevels filled without refusal
// lists still works.
bool WorldLevels::is_available(GameplayType type, int index) const {
    const auto& refusals = type == GameplayType::Bumps ? bump_refusals : ramp_refusals;
    const auto& list = type == GameplayType::Bumps ? bumps : ramps;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return false;
    return static_cast<std::size_t>(index) >= refusals.size() ||
           refusals[static_cast<std::size_t>(index)].empty();
}

// Returns a reference in both cases: the static empty set outlives every caller, so a world out of
// range needs no null check and simply has no levels.
const WorldLevels& LevelCatalog::world(int world) const {
    static const WorldLevels kNone;
    return world >= 0 && static_cast<std::size_t>(world) < worlds.size()
               ? worlds[static_cast<std::size_t>(world)]
               : kNone;
}

// A world with 12 ramps and 10 bumps counts as 10, since count() takes the shorter family. Refused
// levels still count, as they keep their slots.
std::vector<int> LevelCatalog::counts() const {
    std::vector<int> out;
    for (const WorldLevels& w : worlds)
        out.push_back(w.count());
    return out;
}

bool LevelCatalog::is_available(int world_id, GameplayType type, int index) const {
    return world(world_id).is_available(type, index);
}

// The pointer leads into the catalogue's own vector, so it holds only while the catalogue lives
// and its lists are not changed.
const LevelData* LevelCatalog::find(int world_id, GameplayType type, int index) const {
    const WorldLevels& levels = world(world_id);
    if (!levels.is_available(type, index)) return nullptr;
    const auto& list = type == GameplayType::Bumps ? levels.bumps : levels.ramps;
    return &list[static_cast<std::size_t>(index)];
}

// Searches in growing distance d from the clamped index. With 5 levels, index 2 refused and both
// neighbours available, d = 0 fails and d = 1 returns 1 before 3 is tried. Index 99 is clamped to
// 4 and searched downward from there.
int LevelCatalog::nearest_available(int world_id, GameplayType type, int index) const {
    const WorldLevels& levels = world(world_id);
    const int size =
        static_cast<int>((type == GameplayType::Bumps ? levels.bumps : levels.ramps).size());
    // Must come before the clamp, whose upper bound would be -1 for an empty family, below its
    // lower bound.
    if (size == 0) return -1;
    // From the nearest index inside the family outward; below wins a tie (the easier level).
    const int from = std::clamp(index, 0, size - 1);
    for (int d = 0; d < size; ++d) {
        if (from - d >= 0 && levels.is_available(type, from - d)) return from - d;
        if (from + d < size && levels.is_available(type, from + d)) return from + d;
    }
    return -1;
}

std::string default_assets_dir() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("SIREN_ASSETS"); env && *env) return env;
    namespace fs = std::filesystem;
    // The error_code overloads keep a failed lookup from throwing; an unreadable link just leads
    // to the last fallback.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Installed: <prefix>/bin/siren-stunts beside <prefix>/share/siren-stunts. A build tree
        // has the same share/siren-stunts at its top (a link to the source tree's assets), found
        // from any program below it: the game, the tests, the benchmarks.
        fs::path dir = exe.parent_path();
        // For <prefix>/bin/siren-stunts, step 0 looks in bin and step 1 in <prefix>. At most six
        // folders are tried, and the walk stops at the root, which has no relative path.
        for (int up = 0; up < 6 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
            const fs::path candidate = dir / "share" / "siren-stunts";
            // The folder directly above the program's own is accepted by its place alone, as in an
            // installed game; at other heights a CMakeCache.txt must mark the top of a build tree.
            // Either way the assets must hold a levels folder.
            const bool layout = up == 1 || fs::exists(dir / "CMakeCache.txt", ec);
            if (layout && fs::is_directory(candidate / "levels", ec)) return candidate.string();
        }
    }
    return "assets"; // a source checkout's assets, from its top folder
}

// Tries three sources in order and takes regular and bold only as a pair, so the two weights come
// from the same source. When none has both, the default paths in FontSettings are returned
// unchanged.
ui::FontSettings find_game_fonts(const std::string& assets_dir) {
    namespace fs = std::filesystem;
    constexpr std::string_view kFamily = "DejaVu Sans"; // the face the screens are laid out in
    ui::FontSettings fonts;
    // The desktop's own DejaVu Sans, wherever its font configuration keeps it.
    const ui::SystemFonts system = ui::find_system_fonts(kFamily);
    const auto& regular = system.regular;
    const auto& bold = system.bold;
    // The lookup can answer with a substitute face, so the family names are compared. A substitute
    // is kept for the last step, after the copy in the assets.
    if (regular && bold && regular->family == kFamily && bold->family == kFamily) {
        fonts.regular_path = regular->path;
        fonts.bold_path = bold->path;
        return fonts;
    }
    // Else the copy the assets bring, the face the screens were made for.
    std::error_code ec;
    const fs::path own_regular = fs::path(assets_dir) / "fonts" / "DejaVuSans.ttf";
    const fs::path own_bold = fs::path(assets_dir) / "fonts" / "DejaVuSans-Bold.ttf";
    if (fs::is_regular_file(own_regular, ec) && fs::is_regular_file(own_bold, ec)) {
        fonts.regular_path = own_regular.string();
        fonts.bold_path = own_bold.string();
        return fonts;
    }
    // Else the sans face the desktop offers in its place.
    if (regular && bold) {
        fonts.regular_path = regular->path;
        fonts.bold_path = bold->path;
    }
    return fonts;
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
    // Both prefixes are five characters long, so one cut serves either family.
    rest.remove_prefix(5);
    // Six characters is the least that leaves a digit before the ending: "ramp_.json" is down to
    // the five of ".json" here and is refused.
    if (rest.size() < 6 || rest.substr(rest.size() - 5) != ".json") return false;
    rest.remove_suffix(5);
    int number = 0;
    // The end check makes the digits fill the whole name: "07" and "7" both give index 6, while
    // "7b" stops early and is refused. The range also keeps out zero and negative numbers.
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    if (ec != std::errc() || end != rest.data() + rest.size() || number < 1 || number > 1000)
        return false;
    index = number - 1;
    return true;
}

// One family's results while its files are read, keyed by level index. The maps are ordered, so
// the last key is the highest index, which fill() uses to size the lists.
struct FamilySlots {
    std::map<int, LevelData> levels;
    std::map<int, std::string> refusals;
};

// Turns the sparse maps into two lists of equal length without gaps. With levels at 0 and 3 and a
// refusal at 2, the count is 4: slot 1 becomes "no level file" and slot 2 keeps its load error.
// The count ends at the highest index seen, so a number missing after it goes unnoticed.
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
        // The empty slot still carries its family and index, so it can be told which level it
        // stands for.
        slot.family = family;
        slot.index = i;
        auto refused = slots.refusals.find(i);
        refusals[static_cast<std::size_t>(i)] =
            refused != slots.refusals.end() ? refused->second : "no level file";
        // Only a gap is reported here; a refused file was already added to the problems when it
        // was read.
        if (refused == slots.refusals.end())
            problems.push_back(std::string(level_family_name(family)) + " level " +
                               std::to_string(i + 1) + ": no level file; the level is unavailable");
    }
}

// Reads each .json file of one folder and sorts the results by family and index. For a file that
// loads, its content decides the slot; the file name matters only when loading fails and nothing
// else tells which level was lost.
WorldLevels load_world_levels(const std::filesystem::path& folder,
                              std::vector<std::string>& problems) {
    WorldLevels levels;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // A missing folder is reported and leaves no files, so the world ends up with no levels
    // instead of stopping the start.
    if (ec)
        problems.push_back("cannot read the level folder " + folder.string() + ": " + ec.message());
    // Directory order is unspecified. Sorting makes the outcome the same on every machine, and the
    // first file by name wins when two give the same level.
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
                problems.push_back(r.level->file_name + ": index: level " +
                                   std::to_string(index + 1) + " is already given by " +
                                   slots.levels[index].file_name + "; file ignored");
                continue;
            }
            // A good file clears a refusal that an earlier file left on the same index, so a slot
            // is never both loaded and refused.
            slots.refusals.erase(index);
            slots.levels.emplace(index, std::move(*r.level));
            continue;
        }
        // With neither content nor a usable name there is no slot to mark, so only the error is
        // kept.
        if (!named) {
            problems.push_back(r.error);
            continue;
        }
        // Only this level is lost: it stays in the grid as unavailable.
        FamilySlots& slots = named_family == LevelFamily::Bump ? bumps : ramps;
        problems.push_back(r.error + " (level " + std::to_string(named_index + 1) +
                           " is unavailable)");
        // A level that another file already supplied stays available. Of several refusals for one
        // index, emplace keeps the first.
        if (slots.levels.count(named_index) == 0) slots.refusals.emplace(named_index, r.error);
    }
    fill(ramps, LevelFamily::Ramp, levels.ramps, levels.ramp_refusals, problems);
    fill(bumps, LevelFamily::Bump, levels.bumps, levels.bump_refusals, problems);
    return levels;
}

} // namespace

// Worlds are added in table order even when a folder fails, because the position in the list
// serves as the world id everywhere else.
LevelCatalog load_level_catalog(const std::string& folder, std::vector<std::string>& problems) {
    LevelCatalog catalog;
    for (const WorldInfo& world : world_table::worlds())
        catalog.worlds.push_back(
            load_world_levels(std::filesystem::path(folder) / world.levels, problems));
    return catalog;
}

// Reaches only the grids that exist when it is called, so it has to follow build_menu_scene, as
// both menu registrations do.
void wire_level_availability(Engine& engine, std::shared_ptr<const LevelCatalog> catalog) {
    std::vector<LevelSelection*> grids;
    engine.find_objects_of_type<LevelSelection>(grids, true);
    // Each grid's callback holds its own share of the catalogue. The world is read anew on every
    // call, so changing the career world needs no rewiring; without a CareerManager, world 0 is
    // asked.
    for (LevelSelection* grid : grids)
        grid->levelAvailable = [catalog](int type, int level) {
            const int world = CareerManager::Instance ? CareerManager::Instance->CurrentWorldId : 0;
            return catalog->is_available(world, saved_state::gameplay_type(type), level);
        };
}

// Logs errors before warnings, then puts the returned table in use whether or not the file was
// good. It must run before anything reads the cars or worlds.
void load_content_tables(Log& log, const std::string& assets_dir) {
    const CarTableResult cars = car_table::load(assets_dir + "/cars.json");
    for (const std::string& line : cars.errors)
        log.error("Cars: " + line);
    for (const std::string& line : cars.warnings)
        log.warning("Cars: " + line);
    if (!cars.ok())
        log.error("Cars: every garage car is the reference car until cars.json is mended");
    car_table::use(cars.table);

    const WorldTableResult worlds = world_table::load(assets_dir + "/worlds.json");
    for (const std::string& line : worlds.errors)
        log.error("Worlds: " + line);
    for (const std::string& line : worlds.warnings)
        log.warning("Worlds: " + line);
    if (!worlds.ok()) log.error("Worlds: the built-in worlds are used until worlds.json is mended");
    world_table::use(worlds.table);
}

std::shared_ptr<const LevelCatalog>
register_game_content(Engine& engine, const GameSettings& settings, const ContentOptions& options) {
    std::vector<std::string> problems;
    const std::string assets =
        options.assets_dir.empty() ? default_assets_dir() : options.assets_dir;
    load_content_tables(engine.log(), assets);
    // Reads the worlds that load_content_tables has just put in use; called earlier, it would look
    // in the folders of the previous table.
    auto catalog = std::make_shared<LevelCatalog>(load_level_catalog(assets + "/levels", problems));
    for (const auto& p : problems)
        engine.log().error("Level: " + p);
    const std::vector<int> per_world = catalog->counts();
    // The replay system is optional here; without it the two hooks are skipped and the scenes are
    // registered all the same.
    if (auto* replays = engine.find_service<replay::ReplaySystem>()) {
        // Worlds are looked up by their text id, so a recording does not depend on the order of
        // the table; -1 means an unknown id.
        replays->world_index = [](std::string_view id) {
            const auto worlds = world_table::worlds();
            for (std::size_t i = 0; i < worlds.size(); ++i)
                if (worlds[i].id == id) return static_cast<int>(i);
            return -1;
        };
        // Gives 0 both for an unknown world and for a level that is absent or refused, so the
        // caller gets no hash of an empty placeholder.
        replays->level_hash = [catalog](std::string_view id, int family, int level) {
            const auto worlds = world_table::worlds();
            for (std::size_t i = 0; i < worlds.size(); ++i)
                if (worlds[i].id == id) {
                    const LevelData* l = catalog->find(static_cast<int>(i),
                                                       saved_state::gameplay_type(family), level);
                    return l ? l->content_hash : std::uint64_t{0};
                }
            return std::uint64_t{0};
        };
    }

    register_promo_popup(engine, settings.cross_promotion, assets);
    register_police_cars(engine);
    register_obstacle_templates(engine);
    register_cell_template(engine);
    // The builders run later, when a scene is loaded, so their lambdas hold copies or shared
    // pointers; a captured reference to the settings parameter could dangle by then.
    engine.register_scene(
        scene_names::kBoot,
        [settings, per_world](Engine& e) { build_boot_scene(e, settings, per_world); },
        Engine::Wiring::Checked);
    engine.register_scene(
        scene_names::kMenu,
        [catalog, settings](Engine& e) {
            build_menu_scene(e, settings);
            wire_level_availability(e, catalog);
        },
        Engine::Wiring::Checked);
    // The garage is the menu scene under a second name, and needs its own wiring because each
    // build creates new grids.
    engine.register_scene(
        scene_names::kGarage,
        [catalog, settings](Engine& e) {
            build_menu_scene(e, settings);
            wire_level_availability(e, catalog);
        },
        Engine::Wiring::Checked);
    engine.register_scene(
        scene_names::kLoadScreen, [](Engine& e) { build_load_screen(e); }, Engine::Wiring::Checked);
    // The settings file wins: controls and race values passed in by the caller are overwritten,
    // while the assets folder and autopilot stay.
    ContentOptions level_options = options;
    level_options.controls = settings.controls;
    level_options.race = settings.race;
    engine.register_scene(
        scene_names::kRamps,
        [catalog, level_options](Engine& e) { build_ramps_scene(e, *catalog, level_options); },
        Engine::Wiring::Checked);
    engine.register_scene(
        scene_names::kWinter, [](Engine& e) { build_winter_scene(e); }, Engine::Wiring::Checked);
    engine.register_scene(
        scene_names::kDesert, [](Engine& e) { build_desert_scene(e); }, Engine::Wiring::Checked);
    engine.register_scene(
        scene_names::kMountain, [](Engine& e) { build_mountain_scene(e); },
        Engine::Wiring::Checked);
    engine.register_scene(
        scene_names::kCity, [](Engine& e) { build_city_scene(e); }, Engine::Wiring::Checked);
    // The highway scenes take only the autopilot choice, not the controls and race settings copied
    // above.
    const HighwayOptions highway{.autopilot = options.autopilot};
    engine.register_scene(
        scene_names::kHighwaySunny,
        [highway](Engine& e) { build_highway_scene(e, HighwayWeather::Sunny, highway); },
        Engine::Wiring::Checked);
    engine.register_scene(
        scene_names::kHighwayNight,
        [highway](Engine& e) { build_highway_scene(e, HighwayWeather::Night, highway); },
        Engine::Wiring::Checked);
    engine.register_scene(
        scene_names::kHighwayRainy,
        [highway](Engine& e) { build_highway_scene(e, HighwayWeather::Rainy, highway); },
        Engine::Wiring::Checked);
    return catalog;
}

} // namespace siren
