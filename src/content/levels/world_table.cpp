#include "content/levels/world_table.h"

#include <algorithm>
#include <array>

namespace siren::world_table {
namespace {

// Every world's levels share the fog distances and the shadow reach; the colours differ.
RenderSettings level_look() {
    RenderSettings s;
    s.fog_start = 120.0f;
    s.fog_end = 600.0f;
    s.shadow_distance = 70.0f;
    return s;
}

RenderSettings desert_look() {
    RenderSettings s = level_look();
    s.sky_top = {0.30f, 0.52f, 0.85f, 1.0f};
    s.sky_horizon = {0.93f, 0.82f, 0.62f, 1.0f};
    s.fog_color = {0.93f, 0.84f, 0.66f, 1.0f};
    s.sky_ground = {0.70f, 0.58f, 0.40f, 1.0f};
    s.ambient_ground = {0.55f, 0.45f, 0.32f, 1.0f};
    return s;
}

RenderSettings snow_look() {
    RenderSettings s = level_look();
    s.sky_top = {0.45f, 0.58f, 0.75f, 1.0f};
    s.sky_horizon = {0.88f, 0.91f, 0.95f, 1.0f};
    s.fog_color = {0.88f, 0.91f, 0.95f, 1.0f};
    s.sky_ground = {0.85f, 0.88f, 0.92f, 1.0f};
    return s;
}

const std::array<WorldInfo, kWorldCount> kWorlds = {{
    {WorldId::City, "city", "CITY", level_look(), {0.28f, 0.45f, 0.25f, 1.0f}},
    {WorldId::Desert, "desert", "DESERT", desert_look(), {0.80f, 0.66f, 0.44f, 1.0f}},
    {WorldId::Snow, "snow", "SNOW", snow_look(), {0.90f, 0.92f, 0.96f, 1.0f}},
}};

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

} // namespace siren::world_table
