#pragma once
// The career worlds and the track materials: one table each. A world has a stored id (the
// prefix of its star keys and the name levels give as their look), a label for the level panel,
// the sky and ground its levels are drawn with, the stars that open it and the folder of its
// levels; its level count comes from the shipped levels. A track material has a name (as level
// files give it) and a colour.
//
// The worlds are data: assets/worlds.json, read once at start-up (register_game_content). A file
// that cannot be read or holds a fault is logged with the place of every fault, and the game
// keeps the built-in worlds: the world ids are the keys of the player's stars and locks and the
// names of the level folders, so the career stays whole and playable on them.

#include "platform/core/color.h"
#include "platform/render/render_settings.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

/// The career worlds, in career order.
enum class WorldId { City = 0, Desert = 1, Snow = 2 };

struct WorldInfo {
    WorldId world = WorldId::City;
    std::string id;             ///< stored id and level look name: "city", "desert", "snow"
    std::string label;          ///< on the level panel's world button
    int stars_needed = 0;       ///< stars over every world that open it (the first world: 0)
    std::string levels;         ///< its level folder under the assets' levels/
    RenderSettings look;        ///< sky, fog and ambient light of its levels
    Color ground;               ///< the ground under its levels
    Color sun;                  ///< the sun's colour
    float sun_intensity = 1.0f; ///< the sun's strength
    float sun_pitch = 45.0f;    ///< degrees above the horizon the sun shines from
    Color road;                 ///< "asphalt" as drawn in this world
    Color pad;                  ///< "concrete" (platforms, landings) as drawn in this world

    friend bool operator==(const WorldInfo&, const WorldInfo&) = default;
};

inline constexpr int kWorldCount = 3;

struct WorldTable {
    std::array<WorldInfo, kWorldCount> worlds; ///< in career order (index = world id)
    int city_map_stars = 0; ///< stars over every world that open the free-roam city map
};

struct WorldTableResult {
    WorldTable table;                  ///< the built-in worlds unless ok()
    std::vector<std::string> errors;   ///< "worlds.json: worlds[1].stars_needed: ..."
    std::vector<std::string> warnings; ///< unknown fields; the table still loads
    bool ok() const { return errors.empty(); }
};

struct TrackMaterial {
    std::string_view name; ///< as level files name it
    Color color;
};

namespace world_table {

using siren::kWorldCount;

/// The worlds a broken worlds.json leaves the game on.
WorldTable builtin_table();
/// Reads the text of a worlds.json; `file` names it in the messages.
WorldTableResult read(std::string_view text, std::string_view file = "worlds.json");
/// Reads the file at `path` (a missing or unreadable file is an error like any other).
WorldTableResult load(const std::string& path);
/// Installs `table` (a read without errors) in place: references into the table stay valid.
void use(const WorldTable& table);
/// Stars over every world that open the free-roam city map.
int city_map_stars();

/// Every world, in career order (index = world id).
std::span<const WorldInfo> worlds();
/// The world with this number; the first world for a number out of range.
const WorldInfo& world_or_first(int world);
/// The world whose id (look name) is `id`, or nullptr.
const WorldInfo* find_world(std::string_view id);
/// The world ids for messages: "city, desert or snow".
std::string world_id_list();

/// Every track material a level may name.
std::span<const TrackMaterial> materials();
/// The material named `name`, or nullptr.
const TrackMaterial* find_material(std::string_view name);
/// The colour of a named material (grey for a name that is not in the table).
Color material_color(std::string_view name);
/// The colour of a named material in `world`: roads and platforms take the world's surfaces.
Color material_color(std::string_view name, const WorldInfo& world);

} // namespace world_table

} // namespace siren
