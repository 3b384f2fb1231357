/*
 * Holds the one world table the game runs on and the fixed list of track materials. A file goes
 * through load() to read(), which fills a fresh table field by field, checks the worlds against
 * each other and falls back to the built-in table on any fault. Nothing read takes effect until
 * use() copies it into the table in use; the world queries answer from that table, which starts
 * out as the built-in one. Materials are constants, but the colour lookup that takes a world
 * replaces two of them with that world's surfaces.
 */
#include "content/levels/world_table.h"

#include "content/levels/table_reader.h"
#include "platform/core/file_read.h"

#include <algorithm>
#include <array>

namespace siren::world_table {
namespace {

// Every world's levels share the shadow reach; the colours and the fog differ.
RenderSettings level_look() {
    // Settings that neither this base nor a world's own look assigns keep the defaults of
    // RenderSettings; the city, for one, leaves its ambient light to them.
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
    // Replaces the shared 120 to 600 m fog range, so these lines must come after the call to
    // level_look().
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

// Builds one built-in world, whose level folder has the same name as its id. A worlds.json may
// give the two different names.
WorldInfo world(WorldId id, std::string name, std::string label, int stars_needed,
                RenderSettings look, Color ground, Color sun, float sun_intensity, float sun_pitch,
                Color road, Color pad) {
    WorldInfo w;
    w.world = id;
    // Must stay ahead of the next line: `name` is copied here and moved from there, so in the
    // other order the folder name would be taken from a moved-from string.
    w.levels = name;
    w.id = std::move(name);
    w.label = std::move(label);
    w.stars_needed = stars_needed;
    w.look = look;
    w.ground = ground;
    w.sun = sun;
    w.sun_intensity = sun_intensity;
    w.sun_pitch = sun_pitch;
    w.road = road;
    w.pad = pad;
    return w;
}

// Created on the first call, so a query made before any use() sees the built-in worlds. The object
// is never replaced, only written to, which is what keeps references into it valid.
WorldTable& table_in_use() {
    static WorldTable table = builtin_table();
    return table;
}

// The "asphalt" and "concrete" colours count only in lookups without a world; material_color()
// with a world takes road and pad instead.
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

// Each field is required, and reading goes on after a bad one so that a single pass reports them
// all. If the look itself is missing or not an object, that is one fault instead of one for each
// of its fields.
void read_look(TableReader& r, JsonNode node, const std::string& path, RenderSettings& look) {
    if (!r.object(node, path,
                  {"sky_top", "sky_horizon", "sky_ground", "fog_color", "fog_start", "fog_end",
                   "ambient_sky", "ambient_ground", "ambient_intensity", "shadow_distance"}))
        return;
    const auto at = [&path](std::string_view key) { return table_member(path, key); };
    r.color(node.member("sky_top"), at("sky_top"), look.sky_top);
    r.color(node.member("sky_horizon"), at("sky_horizon"), look.sky_horizon);
    r.color(node.member("sky_ground"), at("sky_ground"), look.sky_ground);
    r.color(node.member("fog_color"), at("fog_color"), look.fog_color);
    const bool start =
        r.number(node.member("fog_start"), at("fog_start"), 0.0, 5000.0, look.fog_start, "m");
    // fog_end is read first in the condition so its own fault is recorded even when fog_start
    // failed. The two are compared only when both were read; otherwise a default would be measured
    // against a file value. A start of 120 with an end of 120 or less is refused at fog_end.
    if (r.number(node.member("fog_end"), at("fog_end"), 1.0, 10000.0, look.fog_end, "m") && start &&
        !(look.fog_end > look.fog_start))
        r.fail(at("fog_end"), "must be further than fog_start");
    r.color(node.member("ambient_sky"), at("ambient_sky"), look.ambient_sky);
    r.color(node.member("ambient_ground"), at("ambient_ground"), look.ambient_ground);
    r.number(node.member("ambient_intensity"), at("ambient_intensity"), 0.0, 2.0,
             look.ambient_intensity);
    r.number(node.member("shadow_distance"), at("shadow_distance"), 10.0, 500.0,
             look.shadow_distance, "m");
}

// Fills `w` as far as the fields are good. After a fault it may be a mix of file values and
// defaults, which is harmless because read() then drops the whole table.
void read_world(TableReader& r, JsonNode node, const std::string& path, WorldInfo& w) {
    if (!r.object(
            node, path,
            {"id", "label", "levels", "stars_needed", "look", "ground", "sun", "road", "pad"}))
        return;
    const auto at = [&path](std::string_view key) { return table_member(path, key); };
    r.name(node.member("id"), at("id"), 16, w.id);
    r.text(node.member("label"), at("label"), 1, 12, w.label);
    r.name(node.member("levels"), at("levels"), 32, w.levels);
    r.integer(node.member("stars_needed"), at("stars_needed"), 0, 1000, w.stars_needed);
    read_look(r, node.member("look"), at("look"), w.look);
    r.color(node.member("ground"), at("ground"), w.ground);
    // The early return above is not repeated here: a bad "sun" skips only its three fields, and
    // road and pad are still read.
    const JsonNode sun = node.member("sun");
    if (r.object(sun, at("sun"), {"color", "intensity", "pitch"})) {
        r.color(sun.member("color"), at("sun.color"), w.sun);
        r.number(sun.member("intensity"), at("sun.intensity"), 0.0, 3.0, w.sun_intensity);
        r.number(sun.member("pitch"), at("sun.pitch"), 5.0, 90.0, w.sun_pitch, "degrees");
    }
    r.color(node.member("road"), at("road"), w.road);
    r.color(node.member("pad"), at("pad"), w.pad);
}

// What no single field says: the ids and folders are keys and must be unique, and the career
// must open.
void check_worlds(TableReader& r, const WorldTable& t) {
    for (std::size_t i = 0; i < t.worlds.size(); ++i) {
        const WorldInfo& w = t.worlds[i];
        const std::string path = table_index("worlds", i);
        // Looks only at earlier worlds, so a clash is reported once per pair and at the later
        // world. Three equal ids give three faults: one at worlds[1] and two at worlds[2].
        for (std::size_t j = 0; j < i; ++j) {
            if (!w.id.empty() && t.worlds[j].id == w.id)
                r.fail(table_member(path, "id"),
                       "\"" + w.id + "\" is already the id of worlds[" + std::to_string(j) + "]");
            if (!w.levels.empty() && t.worlds[j].levels == w.levels)
                r.fail(table_member(path, "levels"), "\"" + w.levels +
                                                         "\" is already the folder of worlds[" +
                                                         std::to_string(j) + "]");
        }
        if (i == 0 && w.stars_needed != 0)
            r.fail(table_member(path, "stars_needed"),
                   "must be 0: the first world is open from the start");
        // Equal numbers pass, so two worlds may open together. Needs of 0, 30, 60 are accepted; 0,
        // 60, 30 fail at worlds[2]. The test on i also keeps i - 1 inside the array.
        if (i > 0 && w.stars_needed < t.worlds[i - 1].stars_needed)
            r.fail(table_member(path, "stars_needed"),
                   "must be at least the stars of the world before");
    }
}

} // namespace

// All or nothing: one fault anywhere gives the complete built-in table, never a blend of file and
// built-in worlds. Warnings alone do not cause this.
WorldTableResult read(std::string_view text, std::string_view file) {
    WorldTableResult result;
    TableReader r(file);
    const JsonDocument doc = JsonDocument::parse(text, content_table_limits());
    if (!doc.ok()) {
        r.fail("", doc.error());
    } else if (r.object(doc.root(), "", {"worlds", "city_map_stars"})) {
        WorldTable table;
        const JsonNode worlds = doc.root().member("worlds");
        // Equal bounds demand exactly kWorldCount entries, so the loop below has an entry for each
        // slot of the table.
        if (r.array(worlds, "worlds", kWorldCount, kWorldCount)) {
            for (std::size_t i = 0; i < table.worlds.size(); ++i) {
                // The number comes from the position, not from the file: the order of entries
                // decides which WorldId a world gets, whatever its "id" says.
                table.worlds[i].world = static_cast<WorldId>(i);
                read_world(r, worlds.element(i), table_index("worlds", i), table.worlds[i]);
            }
            // Skipped after any fault so far, because fields left at their defaults would cause
            // misleading follow-up faults, such as a star need of 0 that seems to fall below the
            // world before.
            if (r.ok()) check_worlds(r, table);
        }
        // Read outside the array test, so a fault here is listed even when "worlds" is unusable.
        r.integer(doc.root().member("city_map_stars"), "city_map_stars", 0, 1000,
                  table.city_map_stars);
        if (r.ok()) result.table = std::move(table);
    }
    result.errors = r.errors();
    result.warnings = r.warnings();
    if (!result.ok()) result.table = builtin_table();
    return result;
}

// The path is handed on as the file name, so messages from a loaded file begin with the path as
// given here. A file that cannot be read gives a single error together with the built-in table.
WorldTableResult load(const std::string& path) {
    const FileReadResult file = read_regular_file(path, content_table_limits().max_bytes);
    if (file.ok()) return read(file.text, path);
    WorldTableResult result;
    result.table = builtin_table();
    result.errors.push_back(file.status == FileReadStatus::Missing ||
                                    file.status == FileReadStatus::NotRegular
                                ? path + ": not found or not a file"
                                : file.error);
    return result;
}

// Entries must stand in WorldId order, because lookups by number index this array directly. The
// star needs 0, 30 and 60 also keep the rules check_worlds() sets for files, though built-in data
// does not pass through it.
WorldTable builtin_table() {
    WorldTable t;
    t.worlds = {
        world(WorldId::City, "city", "CITY", 0, city_look(), {0.30f, 0.42f, 0.24f, 1.0f},
              {1.0f, 0.97f, 0.90f, 1.0f}, 1.15f, 52.0f, {0.20f, 0.21f, 0.23f, 1.0f},
              {0.60f, 0.60f, 0.58f, 1.0f}),
        world(WorldId::Desert, "desert", "DESERT", 30, desert_look(), {0.84f, 0.68f, 0.44f, 1.0f},
              {1.0f, 0.82f, 0.58f, 1.0f}, 1.25f, 30.0f, {0.42f, 0.36f, 0.30f, 1.0f},
              {0.76f, 0.62f, 0.44f, 1.0f}),
        world(WorldId::Snow, "snow", "SNOW", 60, snow_look(), {0.92f, 0.94f, 0.97f, 1.0f},
              {0.80f, 0.88f, 1.0f, 1.0f}, 0.95f, 22.0f, {0.36f, 0.40f, 0.46f, 1.0f},
              {0.72f, 0.80f, 0.88f, 1.0f}),
    };
    t.city_map_stars = 45;
    return t;
}

// A held WorldInfo reference stays valid but shows the new values afterwards. Views into its
// strings should not be kept across this call, since assigning a string may move its characters.
void use(const WorldTable& table) {
    WorldTable& in_use = table_in_use();
    // World by world: a running scene's reference to a world stays valid.
    for (std::size_t i = 0; i < in_use.worlds.size(); ++i)
        in_use.worlds[i] = table.worlds[i];
    in_use.city_map_stars = table.city_map_stars;
}

int city_map_stars() {
    return table_in_use().city_map_stars;
}

// The span looks into the table in use, so one taken before use() shows the new worlds after it.
std::span<const WorldInfo> worlds() {
    return table_in_use().worlds;
}

const WorldInfo& world_or_first(int world) {
    const auto& all = table_in_use().worlds;
    // The range is tested while the number is still signed: -1 and 3 both give the first world,
    // whereas a cast of -1 would become a huge index.
    return world >= 0 && world < kWorldCount ? all[static_cast<std::size_t>(world)] : all[0];
}

// Matches the exact, case-sensitive id, not the label: "snow" is found among the built-in worlds,
// "SNOW" is not. The pointer leads into the table in use and need not be freed.
const WorldInfo* find_world(std::string_view id) {
    const auto& all = table_in_use().worlds;
    const auto it =
        std::find_if(all.begin(), all.end(), [id](const WorldInfo& w) { return w.id == id; });
    return it == all.end() ? nullptr : &*it;
}

std::string world_id_list() {
    const auto& all = table_in_use().worlds;
    std::string out;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The separator goes before each id but the first. With three worlds, i = 1 adds ", " and
        // i = 2, where i + 1 equals the size, adds " or ".
        if (i > 0) out += i + 1 == all.size() ? " or " : ", ";
        out += all[i].id;
    }
    return out;
}

std::span<const TrackMaterial> materials() {
    return kMaterials;
}

// The result points into a constant array, so it stays valid for the whole run and use() does not
// affect it.
const TrackMaterial* find_material(std::string_view name) {
    const auto it = std::find_if(kMaterials.begin(), kMaterials.end(),
                                 [name](const TrackMaterial& m) { return m.name == name; });
    return it == kMaterials.end() ? nullptr : &*it;
}

Color material_color(std::string_view name) {
    const TrackMaterial* m = find_material(name);
    return m ? m->color : kUnknownMaterial;
}

// Names other than these two, unknown ones included, fall through to the fixed table, so a "ramp"
// piece has the same colour in each world.
Color material_color(std::string_view name, const WorldInfo& world) {
    if (name == "asphalt") return world.road;
    if (name == "concrete") return world.pad;
    return material_color(name);
}

} // namespace siren::world_table
