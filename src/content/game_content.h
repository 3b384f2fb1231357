#pragma once
// The game's content: every scene and object template, registered with an engine.

#include <memory>
#include <string>
#include <vector>

#include "content/game_settings.h"
#include "content/levels/level_data.h"
#include "platform/scene/engine.h"

namespace siren {

inline constexpr const char* kBootScene = "Boot";
inline constexpr const char* kMenuScene = "DemoGlobalMap";
inline constexpr const char* kGarageScene = "Garage";
inline constexpr const char* kLoadScene = "LoadScreen";
inline constexpr const char* kRampsScene = "RampsScene";

/// The shipped levels, by family, one per level index. A level whose file was refused keeps its
/// place as an empty level (no pieces) with its refusal, so the levels after it keep their
/// numbers and their saved locks and stars.
struct LevelCatalog {
    std::vector<LevelData> ramps;
    std::vector<LevelData> bumps;
    std::vector<std::string> ramp_refusals; ///< per index: why the level is unavailable, or ""
    std::vector<std::string> bump_refusals;
    /// The level a scene shows for a stored gameplay type and index, or nullptr (also for an
    /// unavailable level).
    const LevelData* find(int gameplay_type, int index) const;
    /// False for an index outside the family or a level whose file was refused.
    bool is_available(int gameplay_type, int index) const;
};

/// Reads every level file in `folder` (ramp_NN.json, bump_NN.json: level NN). A file that fails
/// to load is reported in `problems` and leaves only its own level unavailable (the level its
/// name gives); a number without a file is unavailable too.
LevelCatalog load_level_catalog(const std::string& folder, std::vector<std::string>& problems);

/// Lets the menu's level grid show the catalogue's unavailable levels as such.
void wire_level_availability(Engine& engine, std::shared_ptr<const LevelCatalog> catalog);

/// How the scenes are set up beyond the settings file.
struct ContentOptions {
    std::string assets_dir;     ///< empty: the built-in assets folder
    bool autopilot = false;     ///< level scenes drive the car with the autopilot
};

/// Registers the scenes "Boot", "DemoGlobalMap" (also as "Garage"), "LoadScreen", "RampsScene"
/// and the templates "cell", "PoliceCar1Obstacle"... Returns the level catalogue it uses.
std::shared_ptr<const LevelCatalog> register_game_content(Engine& engine, const GameSettings& settings,
                                                          const ContentOptions& options = {});

/// The built-in assets folder (the source tree's assets/, or $SIREN_ASSETS when set).
std::string default_assets_dir();

// Scene builders (one file each).
void build_boot_scene(Engine& engine, const GameSettings& settings, int levels_per_world);
void build_menu_scene(Engine& engine);
void build_load_screen(Engine& engine);
void build_ramps_scene(Engine& engine, const LevelCatalog& levels, const ContentOptions& options);
void register_cell_template(Engine& engine);

} // namespace siren
