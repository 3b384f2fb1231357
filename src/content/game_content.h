#pragma once
// The game's content: every scene and object template, registered with an engine.

#include "content/game_settings.h"
#include "content/levels/level_data.h"
#include "platform/scene/engine.h"
#include "platform/ui/font_atlas.h"
#include "progress/saved_state.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace siren {

/// The levels of one career world, by family, one per level index. A level whose file was
/// refused keeps its place as an empty level (no pieces) with its refusal, so the levels after
/// it keep their numbers and their saved locks and stars.
struct WorldLevels {
    std::vector<LevelData> ramps;
    std::vector<LevelData> bumps;
    std::vector<std::string> ramp_refusals; ///< per index: why the level is unavailable, or ""
    std::vector<std::string> bump_refusals;
    /// The number of levels the world offers: a level number exists in both families.
    int count() const { return static_cast<int>(std::min(ramps.size(), bumps.size())); }
    /// False for an index outside the family or a level whose file was refused.
    bool is_available(GameplayType type, int index) const;
};

/// The shipped levels of every world (index = world id, as in the world table).
struct LevelCatalog {
    std::vector<WorldLevels> worlds;
    /// The level a scene shows in `world` for a gameplay type and index, or nullptr (also for
    /// an unavailable level).
    const LevelData* find(int world, GameplayType type, int index) const;
    /// False for a world, family or index out of range, or a level whose file was refused.
    bool is_available(int world, GameplayType type, int index) const;
    /// The available level of a family of `world` nearest to `index` (the lower one of two as
    /// near), or -1 when the family has none.
    int nearest_available(int world, GameplayType type, int index) const;
    /// The levels of `world`; an empty set for a world out of range.
    const WorldLevels& world(int world) const;
    /// The level count of each world, in world order.
    std::vector<int> counts() const;
};

/// Reads assets_dir/cars.json and assets_dir/worlds.json and makes them the tables in use. Every
/// fault is logged with its place; a file with a fault leaves its table on the fallback (the
/// reference car in every garage slot, the built-in worlds), so the game stays playable.
void load_content_tables(Log& log, const std::string& assets_dir);

/// Reads the level files of every world of the world table from `folder`/<its level folder>/
/// (ramp_NN.json, bump_NN.json: level NN). A file that fails to load is reported in `problems`
/// and leaves only its own level unavailable (the level its name gives); a number without a
/// file is unavailable too.
LevelCatalog load_level_catalog(const std::string& folder, std::vector<std::string>& problems);

/// Lets the menu's level grid show the catalogue's unavailable levels as such.
void wire_level_availability(Engine& engine, std::shared_ptr<const LevelCatalog> catalog);

/// How the scenes are set up beyond the settings file.
struct ContentOptions {
    std::string assets_dir;     ///< empty: the built-in assets folder
    bool autopilot = false;     ///< level scenes drive the car with the autopilot
    ControlSettings controls{}; ///< set from the settings file by register_game_content
    RaceSettings race{};        ///< likewise: whether the ghost car shows
};

/// Registers the game's scenes under their scene_names (the start-up, the menu also as the
/// garage, the loading screen, the ramp and bump levels) and the templates (the level cell, the
/// police cars...). Returns the level catalogue it uses.
std::shared_ptr<const LevelCatalog> register_game_content(Engine& engine,
                                                          const GameSettings& settings,
                                                          const ContentOptions& options = {});

/// The game's assets folder: $SIREN_ASSETS when set; else share/siren-stunts beside the folder
/// of the running program (an installed game), or at the top of the build tree it runs from;
/// else assets/ in the working folder. Never a path fixed at build time.
std::string default_assets_dir();

/// The UI's fonts (DejaVu Sans, regular and bold): the desktop's DejaVu Sans as fontconfig finds
/// it; else the copy in `assets_dir`/fonts; else the sans face fontconfig offers in its place.
/// None found: the UI's default paths, which it reports as unreadable and replaces with its
/// built-in font.
ui::FontSettings find_game_fonts(const std::string& assets_dir);

// Scene assemblies (one file each); their screens are built in content/screens/.
void build_boot_scene(Engine& engine, const GameSettings& settings,
                      const std::vector<int>& levels_per_world);
void build_menu_scene(Engine& engine, const GameSettings& settings);
void build_ramps_scene(Engine& engine, const LevelCatalog& levels, const ContentOptions& options);

} // namespace siren
