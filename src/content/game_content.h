#pragma once
// The game's content: every scene and object template, registered with an engine.

#include <memory>
#include <string>
#include <vector>

#include "content/game_settings.h"
#include "content/levels/level_data.h"
#include "platform/scene/engine.h"
#include "platform/ui/font_atlas.h"
#include "progress/saved_state.h"

namespace siren {

/// The shipped levels, by family, in level-index order.
struct LevelCatalog {
    std::vector<LevelData> ramps;
    std::vector<LevelData> bumps;
    /// The level a scene shows for a gameplay type and index, or nullptr.
    const LevelData* find(GameplayType type, int index) const;
};

/// Reads every level file in `folder` (ramp_NN.json, bump_NN.json). Files that fail to load
/// are reported in `problems` and left out.
LevelCatalog load_level_catalog(const std::string& folder, std::vector<std::string>& problems);

/// How the scenes are set up beyond the settings file.
struct ContentOptions {
    std::string assets_dir;     ///< empty: the built-in assets folder
    bool autopilot = false;     ///< level scenes drive the car with the autopilot
    ControlSettings controls{}; ///< set from the settings file by register_game_content
};

/// Registers the game's scenes under their scene_names (the start-up, the menu also as the
/// garage, the loading screen, the ramp and bump levels) and the templates (the level cell, the
/// police cars...). Returns the level catalogue it uses.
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

// Scene assemblies (one file each); their screens are built in content/screens/.
void build_boot_scene(Engine& engine, const GameSettings& settings, int levels_per_world);
void build_menu_scene(Engine& engine);
void build_ramps_scene(Engine& engine, const LevelCatalog& levels, const ContentOptions& options);

} // namespace siren
