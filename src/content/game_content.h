#pragma once
// The game's content: every scene and object template, registered with an engine.

#include <memory>
#include <string>
#include <vector>

#include "content/game_settings.h"
#include "content/levels/level_data.h"
#include "platform/scene/engine.h"
#include "platform/ui/font_atlas.h"

namespace siren {

inline constexpr const char* kBootScene = "Boot";
inline constexpr const char* kMenuScene = "DemoGlobalMap";
inline constexpr const char* kGarageScene = "Garage";
inline constexpr const char* kLoadScene = "LoadScreen";
inline constexpr const char* kRampsScene = "RampsScene";

/// The shipped levels, by family, in level-index order.
struct LevelCatalog {
    std::vector<LevelData> ramps;
    std::vector<LevelData> bumps;
    /// The level a scene shows for a stored gameplay type and index, or nullptr.
    const LevelData* find(int gameplay_type, int index) const;
};

/// Reads every level file in `folder` (ramp_NN.json, bump_NN.json). Files that fail to load
/// are reported in `problems` and left out.
LevelCatalog load_level_catalog(const std::string& folder, std::vector<std::string>& problems);

/// How the scenes are set up beyond the settings file.
struct ContentOptions {
    std::string assets_dir;     ///< empty: the built-in assets folder
    bool autopilot = false;     ///< level scenes drive the car with the autopilot
};

/// Registers the scenes "Boot", "DemoGlobalMap" (also as "Garage"), "LoadScreen", "RampsScene"
/// and the templates "cell", "PoliceCar1Obstacle"... Returns the level catalogue it uses.
std::shared_ptr<const LevelCatalog> register_game_content(Engine& engine, const GameSettings& settings,
                                                          const ContentOptions& options = {});

/// The game's assets folder: $SIREN_ASSETS when set; else share/siren-stunts beside the folder
/// of the running program (an installed game), or at the top of the build tree it runs from;
/// else assets/ in the working folder. Never a path fixed at build time.
std::string default_assets_dir();

/// The UI's fonts (DejaVu Sans, regular and bold): from `assets_dir`/fonts when there, else
/// from the first system font folder that holds both. None found: the UI's default paths, which
/// it reports as unreadable and replaces with its built-in font.
ui::FontSettings find_game_fonts(const std::string& assets_dir);

// Scene builders (one file each).
void build_boot_scene(Engine& engine, const GameSettings& settings, int levels_per_world);
void build_menu_scene(Engine& engine);
void build_load_screen(Engine& engine);
void build_ramps_scene(Engine& engine, const LevelCatalog& levels, const ContentOptions& options);
void register_cell_template(Engine& engine);

} // namespace siren
