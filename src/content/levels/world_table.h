#pragma once
// The career worlds and the track materials: one table each. A world has a stored id (the
// prefix of its star keys and the name levels give as their look), a label for the level panel,
// the sky and ground its levels are drawn with, and its level count comes from the shipped
// levels. A track material has a name (as level files give it) and a colour.

#include "platform/core/color.h"
#include "platform/render/render_settings.h"

#include <span>
#include <string>
#include <string_view>

namespace siren {

/// The career worlds, in career order.
enum class WorldId { City = 0, Desert = 1, Snow = 2 };

struct WorldInfo {
    WorldId world;
    std::string_view id;    ///< stored id and level look name: "city", "desert", "snow"
    std::string_view label; ///< on the level panel's world button
    RenderSettings look;    ///< sky, fog and ambient light of its levels
    Color ground;           ///< the ground under its levels
    Color sun;              ///< the sun's colour
    float sun_intensity;    ///< the sun's strength
    float sun_pitch;        ///< degrees above the horizon the sun shines from
    Color road;             ///< "asphalt" as drawn in this world
    Color pad;              ///< "concrete" (platforms, landings) as drawn in this world
};

struct TrackMaterial {
    std::string_view name; ///< as level files name it
    Color color;
};

namespace world_table {

inline constexpr int kWorldCount = 3;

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
