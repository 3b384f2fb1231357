/*
 * Holds the career worlds and the track materials as two fixed tables and answers lookups in them
 * by number or by name. Each world row is built from a look function, which starts from a shared
 * base and overrides what differs. The searches hand out pointers into the tables, so results stay
 * valid for the program's life and nothing is copied or freed. A failed search gives nullptr,
 * while the colour and by-number lookups fall back to a usable value.
 */
#include "content/levels/world_table.h"

#include <algorithm>
#include <array>

namespace siren::world_table {
namespace {

// Every world's levels share the shadow reach; the colours and the fog differ.
RenderSettings level_look() {
    // Fields not set here or by a world's own look keep the RenderSettings defaults; the city, for
    // one, sets no ambient colours.
    RenderSettings s;
    s.fog_start = 120.0f;
    s.fog_end = 600.0f;
    s.shadow_distance = 70.0f;
    return s;
}

// Clear daylight over the city.
RenderSettings city_look() {
    RenderSettings s = level_look();
    s.sky_top = {0.22f, 0.45f, 0.82f, 1.0f};
    s.sky_horizon = {0.72f, 0.82f, 0.92f, 1.0f};
    s.fog_color = {0.72f, 0.80f, 0.88f, 1.0f};
    s.sky_ground = {0.40f, 0.40f, 0.40f, 1.0f};
    return s;
}

// Warm, hazy light over the sand.
RenderSettings desert_look() {
    RenderSettings s = level_look();
    s.sky_top = {0.30f, 0.50f, 0.80f, 1.0f};
    s.sky_horizon = {0.96f, 0.78f, 0.52f, 1.0f};
    s.fog_color = {0.94f, 0.80f, 0.58f, 1.0f};
    s.sky_ground = {0.76f, 0.60f, 0.38f, 1.0f};
    s.ambient_sky = {0.80f, 0.70f, 0.58f, 1.0f};
    s.ambient_ground = {0.62f, 0.48f, 0.30f, 1.0f};
    // Replaces the shared 120 to 600 range, so this must come after the level_look() call.
    s.fog_start = 90.0f;
    s.fog_end = 520.0f;
    return s;
}

// Cold, pale light and a light fog over the snow.
RenderSettings snow_look() {
    RenderSettings s = level_look();
    s.sky_top = {0.50f, 0.60f, 0.72f, 1.0f};
    s.sky_horizon = {0.84f, 0.88f, 0.93f, 1.0f};
    s.fog_color = {0.84f, 0.88f, 0.93f, 1.0f};
    s.sky_ground = {0.86f, 0.89f, 0.93f, 1.0f};
    s.ambient_sky = {0.62f, 0.70f, 0.82f, 1.0f};
    s.ambient_ground = {0.70f, 0.74f, 0.80f, 1.0f};
    s.ambient_intensity = 0.62f;
    s.fog_start = 30.0f;
    s.fog_end = 260.0f;
    return s;
}

// Rows must stand in WorldId order, because world_or_first() indexes by number without checking
// the row's world field. The looks come from ordinary functions, so the table may be filled during
// static initialisation: other files' static initialisers must not read it.
const std::array<WorldInfo, kWorldCount> kWorlds = {{
    {WorldId::City,
     "city",
     "CITY",
     city_look(),
     {0.30f, 0.42f, 0.24f, 1.0f},
     {1.0f, 0.97f, 0.90f, 1.0f},
     1.15f,
     52.0f,
     {0.20f, 0.21f, 0.23f, 1.0f},
     {0.60f, 0.60f, 0.58f, 1.0f}},
    {WorldId::Desert,
     "desert",
     "DESERT",
     desert_look(),
     {0.84f, 0.68f, 0.44f, 1.0f},
     {1.0f, 0.82f, 0.58f, 1.0f},
     1.25f,
     30.0f,
     {0.42f, 0.36f, 0.30f, 1.0f},
     {0.76f, 0.62f, 0.44f, 1.0f}},
    {WorldId::Snow,
     "snow",
     "SNOW",
     snow_look(),
     {0.92f, 0.94f, 0.97f, 1.0f},
     {0.80f, 0.88f, 1.0f, 1.0f},
     0.95f,
     22.0f,
     {0.36f, 0.40f, 0.46f, 1.0f},
     {0.72f, 0.80f, 0.88f, 1.0f}},
}};

// Names must be unique, since the search stops at the first match.
constexpr std::array<TrackMaterial, 8> kMaterials = {{
    {"asphalt", {0.22f, 0.23f, 0.25f, 1.0f}},
    {"concrete", {0.62f, 0.62f, 0.60f, 1.0f}},
    {"wood", {0.55f, 0.38f, 0.22f, 1.0f}},
    {"metal", {0.55f, 0.58f, 0.62f, 1.0f}},
    {"ramp", {0.95f, 0.55f, 0.12f, 1.0f}},
    {"barrier", {0.85f, 0.18f, 0.16f, 1.0f}},
    {"dirt", {0.45f, 0.32f, 0.20f, 1.0f}},
    {"ice", {0.70f, 0.85f, 0.95f, 1.0f}},
}};

constexpr Color kUnknownMaterial{0.6f, 0.6f, 0.6f, 1.0f};

} // namespace

std::span<const WorldInfo> worlds() {
    return kWorlds;
}

const WorldInfo& world_or_first(int world) {
    // The range is tested before the cast, as a negative number would turn into a huge index: -1
    // and 3 both give the city.
    return world >= 0 && world < kWorldCount ? kWorlds[static_cast<std::size_t>(world)]
                                             : kWorlds[0];
}

const WorldInfo* find_world(std::string_view id) {
    const auto it = std::find_if(kWorlds.begin(), kWorlds.end(),
                                 [id](const WorldInfo& w) { return w.id == id; });
    return it == kWorlds.end() ? nullptr : &*it;
}

std::string world_id_list() {
    std::string out;
    for (std::size_t i = 0; i < kWorlds.size(); ++i) {
        // The separator goes before each id but the first: i = 1 adds ", " and i = 2, the last,
        // adds " or ".
        if (i > 0) out += i + 1 == kWorlds.size() ? " or " : ", ";
        out += kWorlds[i].id;
    }
    return out;
}

std::span<const TrackMaterial> materials() {
    return kMaterials;
}

const TrackMaterial* find_material(std::string_view name) {
    const auto it = std::find_if(kMaterials.begin(), kMaterials.end(),
                                 [name](const TrackMaterial& m) { return m.name == name; });
    return it == kMaterials.end() ? nullptr : &*it;
}

Color material_color(std::string_view name) {
    const TrackMaterial* m = find_material(name);
    return m ? m->color : kUnknownMaterial;
}

Color material_color(std::string_view name, const WorldInfo& world) {
    // These two names bypass the table, so its asphalt and concrete colours show only through the
    // overload without a world.
    if (name == "asphalt") return world.road;
    if (name == "concrete") return world.pad;
    return material_color(name);
}

} // namespace siren::world_table
