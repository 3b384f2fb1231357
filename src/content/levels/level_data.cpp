/*
 * Turns a level's JSON text into a checked LevelData or one error message, and derives figures
 * such as transforms, bounds, object counts and ground from it. load_level reads the file and
 * passes its text to parse_level, which runs a one-shot LevelReader. The reader first fills the
 * level field by field, then checks the fields against each other, so the second pass can rely on
 * types and ranges. Both passes share the reader's error string and warning list: an error ends
 * the read, warnings travel with the finished level. The cross-field checks use track_bounds and
 * level_cost, which rest on piece_transform and on boxes having their origin at the centre of the
 * bottom face.
 */
#include "content/levels/level_data.h"

#include "content/levels/world_table.h"
#include "platform/core/file_read.h"
#include "platform/core/hash.h"
#include "progress/star_rule.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_set>

namespace siren {
namespace {

// True when `p` lies over the box's footprint (turned by its yaw) and within 2 m of its height
// range: a point of the driving line lies on the road, at the bottom of a finish volume.
bool over_box(const LevelBox& box, Vec3 p) {
    // Undoes the box's yaw by projecting the offset onto the box's own x and z axes. With a yaw of
    // 90 degrees and an offset of (0, 0, -3), along_x is 3 and along_z is 0, so it is size.x that
    // decides. Height is measured from position.y upwards, not around it, because a box stands on
    // its position.
    const float r = glm::radians(box.yaw);
    const Vec3 d = p - box.position;
    const float along_x = d.x * std::cos(r) - d.z * std::sin(r);
    const float along_z = d.x * std::sin(r) + d.z * std::cos(r);
    return std::fabs(along_x) <= box.size.x * 0.5f && std::fabs(along_z) <= box.size.z * 0.5f &&
           d.y >= -2.0f && d.y <= box.size.y + 2.0f;
}

// How far along the driving line (m) lies the point of it nearest to `p`.
float line_distance_of(const std::vector<DrivingPoint>& line, Vec3 p) {
    // `walked` is the length of the segments already passed. A line with fewer than two points
    // skips the loop and gives 0.
    float best = std::numeric_limits<float>::max(), at = 0.0f, walked = 0.0f;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Vec3 a = line[i - 1].position, b = line[i].position;
        const Vec3 ab = b - a;
        const float length = glm::length(ab);
        // t is the nearest point's share of the segment, clamped so that it cannot run past either
        // end. Two equal points in a row give a length of 0, and the test keeps that from becoming
        // a division by zero.
        const float t =
            length > 0.0f ? std::clamp(glm::dot(p - a, ab) / (length * length), 0.0f, 1.0f) : 0.0f;
        const float gap = glm::length(a + ab * t - p);
        // The strict comparison keeps the earliest of equally near points, so a line that passes
        // the same spot twice yields the first pass.
        if (gap < best) best = gap, at = walked + t * length;
        walked += length;
    }
    return at;
}

// How far along the driving line (m) it first enters `box` at or after `from`, sampled every
// 0.25 m; nullopt when it never does.
std::optional<float> line_enters(const std::vector<DrivingPoint>& line, const LevelBox& box,
                                 float from) {
    float walked = 0.0f;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Vec3 a = line[i - 1].position, b = line[i].position;
        const float length = glm::length(b - a);
        // Rounding up keeps samples at most 0.25 m apart: a 1.1 m segment gets 5 steps of 0.22 m.
        // The minimum of 1 covers a zero-length segment, where t would otherwise divide by zero.
        const int steps = std::max(1, static_cast<int>(std::ceil(length / 0.25f)));
        // Both ends of the segment are sampled, so the line's very last point counts too.
        for (int k = 0; k <= steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            // Samples before `from` are passed over even when they lie in the box, which lets
            // check_level ignore the part of the line behind the spawn.
            if (walked + t * length >= from && over_box(box, a + (b - a) * t))
                return walked + t * length;
        }
        walked += length;
    }
    return std::nullopt;
}

// %g keeps six significant digits and drops trailing zeros, so 25.0 prints as 25 and 0.25 as 0.25.
// Its output fits well within the buffer.
std::string format_number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Names and keys come from the file: quote them only in a short, printable form.
std::string printable_key(std::string_view key) {
    // The cut is in bytes, so a 50-byte key comes out as 40 characters and "...". Each byte
    // outside printable ASCII becomes its own '?', which means one accented UTF-8 letter shows as
    // two.
    std::string out;
    for (const char c : key.substr(0, 40))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (key.size() > 40) out += "...";
    return out;
}

std::string quote_name(std::string_view text) {
    // Appended, not `"\"" + ...`: GCC 12 warns (-Wrestrict) inside char_traits at -O3 when a
    // literal is prepended to a temporary string.
    std::string out = "\"";
    out += printable_key(text);
    out += '"';
    return out;
}

// Indices in messages count from zero: the fourth piece is "pieces[3]".
std::string index_path(const std::string& path, std::size_t i) {
    return path + "[" + std::to_string(i) + "]";
}

// The root object has an empty path, so its members appear as "spawn" rather than ".spawn".
std::string member_path(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Reads one level, stopping at the first error. Every reader returns false once an error is
// recorded, so callers can chain them with && and stop early.
class LevelReader {
public:
    // Keeps a view of the name and a reference to the limits, so both must outlive the reader. Use
    // one reader for one read: the error and the warnings are not reset between calls.
    LevelReader(std::string_view file, const LevelLimits& limits)
        : m_file(file), m_limits(limits) {}

    // On failure only result.error is filled in; the half-read level and its warnings are dropped.
    LevelParseResult read(std::string_view text) {
        LevelParseResult result;
        const JsonDocument doc = JsonDocument::parse(text, m_limits.json);
        if (!doc.ok()) {
            // Parse errors do not pass through fail(), so the file name is put in front here.
            result.error = std::string(m_file) + ": " + doc.error();
            return result;
        }
        LevelData level;
        level.file_name = std::string(m_file);
        // The hash covers the raw text, so a change of spacing or of a "notes" field changes it as
        // well.
        level.content_hash = fnv1a64(text);
        // The order matters: check_level indexes and measures lists that only hold sound values
        // once read_level has succeeded.
        if (read_level(doc.root(), level) && check_level(level)) {
            // Pushed straight onto the list, past the bound in warn(), so 130 warnings end up as
            // 100 entries and one line saying that 30 more were left out.
            if (m_warnings_dropped > 0)
                m_warnings.push_back(std::string(m_file) + ": " +
                                     std::to_string(m_warnings_dropped) +
                                     " more warnings not listed");
            level.warnings = std::move(m_warnings);
            result.level = std::move(level);
        } else {
            result.error = m_error;
        }
        return result;
    }

private:
    // Returns false in every case so that callers can write `return fail(...)`. Only the first
    // message is stored; a later call cannot overwrite the cause that stopped the read. An empty
    // path stands for the whole document and is left out of the text.
    bool fail(const std::string& path, std::string_view what) {
        if (m_error.empty())
            m_error =
                std::string(m_file) + ": " + (path.empty() ? "" : path + ": ") + std::string(what);
        return false;
    }

    // A file full of unknown keys must not flood the log: the list stops at a bound.
    void warn(const std::string& path, std::string_view what) {
        if (m_warnings.size() < kMaxWarnings)
            m_warnings.push_back(std::string(m_file) + ": " + path + ": " + std::string(what));
        else
            ++m_warnings_dropped;
    }

    // Unknown fields are kept as warnings; "notes" is the authors' comment field anywhere.
    bool expect_object(JsonNode node, const std::string& path,
                       std::initializer_list<std::string_view> known) {
        // A missing node ends up here as well, as it is not an object. Callers that want the plain
        // "missing" message have to test for that first.
        if (!node.is_object())
            return fail(path,
                        "expected an object, found " + std::string(json_type_name(node.type())));
        // Lives for this one object only, so the same key in two different pieces is no duplicate.
        // A key given three times warns twice.
        std::unordered_set<std::string_view> seen; // a set: objects may hold many members
        for (const JsonMember& m : node.members()) {
            const bool is_known =
                m.key == "notes" || std::find(known.begin(), known.end(), m.key) != known.end();
            // Keys come from the file: name them in messages only in printable form.
            if (!is_known) warn(member_path(path, printable_key(m.key)), "unknown field, ignored");
            if (!seen.insert(m.key).second)
                warn(member_path(path, printable_key(m.key)),
                     "given more than once; the last one counts");
        }
        return true;
    }

    // Both bounds are included. `out` is written only on success, so a failed read leaves its
    // earlier value.
    bool number(JsonNode node, const std::string& path, double min, double max, float& out,
                std::string_view unit = "") {
        if (node.is_missing()) return fail(path, "missing");
        const auto value = node.as_number();
        if (!value)
            return fail(path,
                        "expected a number, found " + std::string(json_type_name(node.type())));
        // Written as a negated "in range" so that a NaN, for which each comparison is false, would
        // be refused too. The test runs on the double, before the cast narrows it to float.
        if (!(*value >= min && *value <= max))
            return fail(path, "must be between " + format_number(min) + " and " +
                                  format_number(max) +
                                  (unit.empty() ? "" : " " + std::string(unit)));
        out = static_cast<float>(*value);
        return true;
    }

    // A missing field counts as success and leaves `out` at whatever default the caller's struct
    // gave it. A field that is present must still pass the full check.
    bool optional_number(JsonNode node, const std::string& path, double min, double max, float& out,
                         std::string_view unit = "") {
        return node.is_missing() || number(node, path, min, max, out, unit);
    }

    bool integer(JsonNode node, const std::string& path, int min, int max, int& out) {
        if (node.is_missing()) return fail(path, "missing");
        // Kept apart from the as_int() test below so that a wrong type is named in the message,
        // while a number such as 2.5 only gets "expected a whole number".
        if (!node.is_number())
            return fail(path, "expected a whole number, found " +
                                  std::string(json_type_name(node.type())));
        const auto value = node.as_int();
        if (!value) return fail(path, "expected a whole number");
        // The range is tested before the cast to int, so a value too large for int cannot wrap
        // into the allowed range.
        if (*value < min || *value > max)
            return fail(path,
                        "must be between " + std::to_string(min) + " and " + std::to_string(max));
        out = static_cast<int>(*value);
        return true;
    }

    bool string(JsonNode node, const std::string& path, std::string& out) {
        if (node.is_missing()) return fail(path, "missing");
        const auto value = node.as_string();
        if (!value)
            return fail(path,
                        "expected a string, found " + std::string(json_type_name(node.type())));
        // A copy is needed, because the JSON document is a local of read() and is gone by the time
        // the caller uses the level.
        out = std::string(*value);
        return true;
    }

    // Components are read in x, y, z order. A wrong shape or type is reported against the whole
    // field, an out-of-range value against its element, as in "spawn.position[1]".
    bool vec3(JsonNode node, const std::string& path, double min, double max, Vec3& out,
              std::string_view unit) {
        if (node.is_missing()) return fail(path, "missing");
        if (!node.is_array() || node.size() != 3) return fail(path, "expected 3 numbers");
        for (std::size_t i = 0; i < 3; ++i) {
            if (!node.element(i).is_number()) return fail(path, "expected 3 numbers");
            if (!number(node.element(i), index_path(path, i), min, max,
                        out[static_cast<glm::length_t>(i)], unit))
                return false;
        }
        return true;
    }

    bool position(JsonNode node, const std::string& path, Vec3& out) {
        return vec3(node, path, -m_limits.max_coordinate, m_limits.max_coordinate, out, "m");
    }

    // Does not go through vec3() because its lower bound is exclusive: a size of exactly 0 has to
    // fail, while number() accepts its minimum.
    bool size(JsonNode node, const std::string& path, Vec3& out) {
        if (node.is_missing()) return fail(path, "missing");
        if (!node.is_array() || node.size() != 3) return fail(path, "expected 3 numbers");
        for (std::size_t i = 0; i < 3; ++i) {
            const auto value = node.element(i).as_number();
            if (!value) return fail(path, "expected 3 numbers");
            // Checked as a double: a value beyond float range must not reach the cast.
            if (!(*value > 0.0 && *value <= static_cast<double>(m_limits.max_size)))
                return fail(index_path(path, i), "must be more than 0 and at most " +
                                                     format_number(m_limits.max_size) + " m");
            out[static_cast<glm::length_t>(i)] = static_cast<float>(*value);
        }
        return true;
    }

    bool angle(JsonNode node, const std::string& path, float& out) {
        return number(node, path, -m_limits.max_angle, m_limits.max_angle, out, "degrees");
    }

    // A list field: an array of at most `max` entries, each read by `read_one`.
    template <typename T, typename ReadOne>
    bool list(JsonNode root, std::string_view key, std::size_t max, bool required,
              std::vector<T>& out, ReadOne read_one) {
        // The key doubles as the message path, so this works for lists directly under the root
        // only.
        const std::string path(key);
        const JsonNode node = root.member(key);
        // A missing optional list is left empty. A required one may still be given as [], which is
        // why check_level tests the lengths again.
        if (node.is_missing()) return required ? fail(path, "missing") : true;
        if (!node.is_array())
            return fail(path,
                        "expected an array, found " + std::string(json_type_name(node.type())));
        // Tested before reserve(), so the length of the file's array cannot drive an allocation
        // beyond `max` entries.
        if (node.size() > max) return fail(path, "more than " + std::to_string(max) + " entries");
        out.reserve(node.size());
        std::size_t i = 0;
        for (const JsonNode entry : node.elements()) {
            // Declared inside the loop so that optional fields of one entry cannot carry over into
            // the next.
            T value;
            if (!read_one(entry, index_path(path, i++), value)) return false;
            out.push_back(std::move(value));
        }
        return true;
    }

    // The chain reads the fields in order and stops at the first failure. `yaw` may be left out
    // and then keeps the default in LevelBox.
    bool box(JsonNode node, const std::string& path, LevelBox& out) {
        return expect_object(node, path, {"position", "size", "yaw"}) &&
               position(node.member("position"), member_path(path, "position"), out.position) &&
               size(node.member("size"), member_path(path, "size"), out.size) &&
               (node.member("yaw").is_missing() ||
                angle(node.member("yaw"), member_path(path, "yaw"), out.yaw));
    }

    bool colour(JsonNode node, const std::string& path, std::optional<Color>& out) {
        std::string text;
        if (!string(node, path, text)) return false;
        // Gives the digit's value, or -1 for any other character. The length and digit test below
        // must come before `channel`, which adds these values up without looking for -1.
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        if (text.size() != 6 ||
            !std::all_of(text.begin(), text.end(), [&](char c) { return hex(c) >= 0; }))
            return fail(path, "expected six hexadecimal digits RRGGBB");
        // Joins two digits into a byte and scales it to 0..1. "FF8000" gives 255/255 = 1 for red,
        // 128/255 = about 0.502 for green and 0 for blue. A leading '#' makes seven characters and
        // is refused.
        auto channel = [&](std::size_t i) {
            return static_cast<float>(hex(text[i]) * 16 + hex(text[i + 1])) / 255.0f;
        };
        out = Color::rgb(channel(0), channel(2), channel(4));
        return true;
    }

    bool piece(JsonNode node, const std::string& path, TrackPiece& out) {
        if (!expect_object(node, path,
                           {"type", "position", "rotation", "yaw", "size", "material", "colour"}))
            return false;
        std::string type;
        if (!string(node.member("type"), member_path(path, "type"), type)) return false;
        // A new piece type must be added here too, and to the message below, before a level file
        // can use it. The spelling comes from piece_type_name, so reading and naming cannot drift
        // apart.
        constexpr PieceType kTypes[] = {PieceType::Road, PieceType::Ramp, PieceType::Platform,
                                        PieceType::Plank, PieceType::Wall};
        const auto* found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                         [&](PieceType t) { return piece_type_name(t) == type; });
        if (found == std::end(kTypes))
            return fail(member_path(path, "type"), "unknown piece type " + quote_name(type) +
                                                       " (road, ramp, platform, plank or wall)");
        out.type = *found;
        if (!position(node.member("position"), member_path(path, "position"), out.position) ||
            !size(node.member("size"), member_path(path, "size"), out.size))
            return false;
        const JsonNode rotation = node.member("rotation");
        const JsonNode yaw = node.member("yaw");
        // `yaw` is a short form that fills only rotation.y. With both present, one would overwrite
        // the other, so the file has to choose.
        if (!rotation.is_missing() && !yaw.is_missing())
            return fail(member_path(path, "rotation"), "give either rotation or yaw, not both");
        if (!rotation.is_missing() &&
            !vec3(rotation, member_path(path, "rotation"), -m_limits.max_angle, m_limits.max_angle,
                  out.rotation, "degrees"))
            return false;
        if (!yaw.is_missing() && !angle(yaw, member_path(path, "yaw"), out.rotation.y))
            return false;
        // Set before the file's own material is looked at, so there is a fallback in place when
        // that one is missing or unknown. It needs out.type, hence the type is read first.
        out.material = std::string(default_material(out.type));
        if (const JsonNode material = node.member("material"); !material.is_missing()) {
            std::string name;
            if (!string(material, member_path(path, "material"), name)) return false;
            // An unknown material costs a warning and not the level, unlike an unknown piece type:
            // the piece can still be built with its default.
            if (is_known_material(name))
                out.material = name;
            else
                warn(member_path(path, "material"),
                     "unknown material " + quote_name(name) + ", using " + out.material);
        }
        if (const JsonNode c = node.member("colour"); !c.is_missing())
            return colour(c, member_path(path, "colour"), out.colour);
        return true;
    }

    bool marker(JsonNode node, const std::string& path, ObstacleMarker& out) {
        if (!expect_object(node, path, {"position", "yaw", "kind"}) ||
            !position(node.member("position"), member_path(path, "position"), out.position))
            return false;
        if (!node.member("yaw").is_missing() &&
            !angle(node.member("yaw"), member_path(path, "yaw"), out.yaw))
            return false;
        // Without a "kind", `big` keeps its default. Other words are errors and not warnings, so a
        // misspelt "big" cannot pass as a normal marker.
        if (const JsonNode kind = node.member("kind"); !kind.is_missing()) {
            std::string name;
            if (!string(kind, member_path(path, "kind"), name)) return false;
            if (name != "normal" && name != "big")
                return fail(member_path(path, "kind"),
                            "expected \"normal\" or \"big\", found " + quote_name(name));
            out.big = name == "big";
        }
        return true;
    }

    // A speed of 0 is accepted, as the lower bound is included.
    bool point(JsonNode node, const std::string& path, DrivingPoint& out) {
        return expect_object(node, path, {"position", "speed"}) &&
               position(node.member("position"), member_path(path, "position"), out.position) &&
               number(node.member("speed"), member_path(path, "speed"), 0.0, m_limits.max_speed_kmh,
                      out.speed_kmh, "km/h");
    }

    bool read_level(JsonNode root, LevelData& level) {
        // Tested ahead of expect_object() because the path is empty here and the message has to
        // say that the top level is meant.
        if (!root.is_object())
            return fail("", "expected a JSON object at the top level, found " +
                                std::string(json_type_name(root.type())));
        // Each field read below must be in this list; one that is left out would still be read but
        // also be warned about as unknown.
        if (!expect_object(root, "",
                           {"format", "family", "index", "name", "par_time", "world_look", "spawn",
                            "pieces", "checkpoints", "fail_volumes", "finish", "end_zones",
                            "obstacle_markers", "hurdles", "driving_line"}))
            return false;

        // Read before the other fields, so a file of a newer format fails with the version message
        // and not with a confusing one about some field that has changed. Without a "format", the
        // default in LevelData stands.
        if (const JsonNode format = root.member("format"); !format.is_missing()) {
            if (!integer(format, "format", 1, std::numeric_limits<int>::max(), level.format))
                return false;
            if (level.format > m_limits.newest_format)
                return fail("format", "version " + std::to_string(level.format) +
                                          " is newer than this game reads (" +
                                          std::to_string(m_limits.newest_format) + ")");
        }
        std::string family;
        if (!string(root.member("family"), "family", family)) return false;
        if (family == "ramp")
            level.family = LevelFamily::Ramp;
        else if (family == "bump")
            level.family = LevelFamily::Bump;
        else
            return fail("family", "unknown family " + quote_name(family) + " (ramp or bump)");

        if (!integer(root.member("index"), "index", 0, m_limits.max_index, level.index) ||
            !string(root.member("name"), "name", level.name))
            return false;
        // The limit counts bytes, not letters: in UTF-8 a name with accents reaches it sooner than
        // its length on screen suggests.
        if (level.name.empty() || level.name.size() > m_limits.max_name_bytes)
            return fail("name",
                        "must be 1 to " + std::to_string(m_limits.max_name_bytes) + " bytes");
        if (!number(root.member("par_time"), "par_time", 0.0, m_limits.max_par_time, level.par_time,
                    "s"))
            return false;
        // number() lets 0 through, and a tiny positive double can become 0 in the cast to float.
        // Testing the stored float catches both.
        if (!(level.par_time > 0.0f)) return fail("par_time", "must be more than 0 s");
        // An unknown look is an error, and its message lists the valid ids. A missing one leaves
        // the default in place.
        if (const JsonNode look = root.member("world_look"); !look.is_missing()) {
            if (!string(look, "world_look", level.world_look)) return false;
            if (!world_table::find_world(level.world_look))
                return fail("world_look", "unknown look " + quote_name(level.world_look) + " (" +
                                              world_table::world_id_list() + ")");
        }

        const JsonNode spawn = root.member("spawn");
        // Without this line a missing spawn would be reported by expect_object() as a wrong type.
        if (spawn.is_missing()) return fail("spawn", "missing");
        if (!expect_object(spawn, "spawn", {"position", "yaw"}) ||
            !position(spawn.member("position"), "spawn.position", level.spawn.position) ||
            !optional_number(spawn.member("yaw"), "spawn.yaw", -m_limits.max_angle,
                             m_limits.max_angle, level.spawn.yaw, "degrees"))
            return false;

        // These four wrappers bind `this`, so that list() can call the member readers like plain
        // functions.
        auto read_piece = [this](JsonNode n, const std::string& p, TrackPiece& out) {
            return piece(n, p, out);
        };
        auto read_box = [this](JsonNode n, const std::string& p, LevelBox& out) {
            return box(n, p, out);
        };
        auto read_marker = [this](JsonNode n, const std::string& p, ObstacleMarker& out) {
            return marker(n, p, out);
        };
        auto read_point = [this](JsonNode n, const std::string& p, DrivingPoint& out) {
            return point(n, p, out);
        };
        // Only the pieces and the driving line are required. max_volumes applies to each of the
        // other lists on its own, not to their sum.
        if (!list(root, "pieces", m_limits.max_pieces, true, level.pieces, read_piece) ||
            !list(root, "checkpoints", m_limits.max_volumes, false, level.checkpoints, read_box) ||
            !list(root, "fail_volumes", m_limits.max_volumes, false, level.fail_volumes,
                  read_box) ||
            !list(root, "end_zones", m_limits.max_volumes, false, level.end_zones, read_box) ||
            !list(root, "obstacle_markers", m_limits.max_volumes, false, level.obstacle_markers,
                  read_marker) ||
            !list(root, "hurdles", m_limits.max_volumes, false, level.hurdles, read_box) ||
            !list(root, "driving_line", m_limits.max_driving_points, true, level.driving_line,
                  read_point))
            return false;
        // Read into a local first, so level.finish holds a value only if the whole box was read. A
        // level without one can still end in an end zone, which check_level enforces.
        if (const JsonNode finish = root.member("finish"); !finish.is_missing()) {
            LevelBox box_value;
            if (!box(finish, "finish", box_value)) return false;
            level.finish = box_value;
        }
        return true;
    }

    // Checks across fields, once every field reads well.
    bool check_level(const LevelData& level) {
        // These three tests come first because the later ones build on them: bounds need a piece,
        // distances along the line need a segment, and there must be some end to reach.
        if (level.pieces.empty()) return fail("pieces", "needs at least one piece");
        if (level.driving_line.size() < 2) return fail("driving_line", "needs at least 2 points");
        if (!level.finish && level.end_zones.empty())
            return fail("finish", "a level needs a finish volume or at least one end zone");
        const LevelBounds bounds = track_bounds(level);
        const LevelCost cost = level_cost(level);
        if (cost.objects > m_limits.max_objects)
            return fail("pieces", "the level would build " + std::to_string(cost.objects) +
                                      " scene objects, more than the budget of " +
                                      std::to_string(m_limits.max_objects) +
                                      " (long roads and wide hurdles count their decorations)");
        if (cost.extent > m_limits.max_extent)
            return fail("pieces", "the track spans " + format_number(cost.extent) +
                                      " m, more than the budget of " +
                                      format_number(m_limits.max_extent) + " m");
        // The size reader only demands more than 0. This stricter minimum is for pieces alone, so
        // thin boxes such as hurdles pass. The limit is in metres and is multiplied by 100 for the
        // message.
        for (std::size_t i = 0; i < level.pieces.size(); ++i) {
            const Vec3 size = level.pieces[i].size;
            if (std::min({size.x, size.y, size.z}) < m_limits.min_piece_size)
                return fail("pieces[" + std::to_string(i) + "].size",
                            "smaller than " + format_number(m_limits.min_piece_size * 100.0f) +
                                " cm on a side");
        }
        // The line must lead from the spawn to the end, and the end must be a drive away.
        const float start = line_distance_of(level.driving_line, level.spawn.position);
        // Distances are measured along the line from the point nearest the spawn. If that point is
        // 5 m along and the finish is entered at 42 m, the drive is 37 m long, and this is
        // compared with `near`.
        const float near = m_limits.min_finish_distance;
        bool reached = false;
        if (level.finish) {
            const std::optional<float> at = line_enters(level.driving_line, *level.finish, start);
            if (!at) return fail("driving_line", "does not reach the finish");
            if (*at - start < near)
                return fail("finish", format_number(std::round(*at - start)) +
                                          " m from the spawn along the driving line: a finish "
                                          "must be at least " +
                                          format_number(near) + " m away");
            reached = true;
        }
        for (std::size_t i = 0; i < level.end_zones.size(); ++i) {
            const LevelBox& zone = level.end_zones[i];
            const std::optional<float> at = line_enters(level.driving_line, zone, start);
            // A zone off the line counts by its straight distance from the spawn.
            const Vec3 gap = zone.position - level.spawn.position;
            // Horizontal distance to the zone's centre, less half the diagonal of its footprint,
            // so no corner can be nearer whatever the yaw. A centre 30 m and 40 m away on the two
            // axes with a 6 by 8 m zone gives 50 - 5 = 45 m. The result is negative when the spawn
            // is close to the centre, hence the max with 0 in the message.
            const float off_line =
                std::sqrt(gap.x * gap.x + gap.z * gap.z) -
                0.5f * std::sqrt(zone.size.x * zone.size.x + zone.size.z * zone.size.z);
            // The driven distance wins where there is one: on a winding road, an end zone may be
            // close to the spawn as the crow flies and still a long drive away.
            const float distance = at ? *at - start : off_line;
            if (distance < near)
                return fail("end_zones[" + std::to_string(i) + "]",
                            format_number(std::round(std::max(0.0f, distance))) +
                                " m from the spawn: an end zone must be at least " +
                                format_number(near) + " m away");
            // Zones off the line are allowed as long as the line enters the finish or at least one
            // zone.
            reached = reached || at.has_value();
        }
        if (!reached) return fail("driving_line", "does not reach an end zone");
        const Vec3 p = level.spawn.position;
        const float m = m_limits.spawn_margin;
        // Only x and z are compared, so the spawn's height is not limited here. The margin widens
        // the track's bounds on all four sides.
        if (p.x < bounds.min.x - m || p.x > bounds.max.x + m || p.z < bounds.min.z - m ||
            p.z > bounds.max.z + m)
            return fail("spawn.position", "outside the track (the pieces span x " +
                                              format_number(bounds.min.x) + " to " +
                                              format_number(bounds.max.x) + ", z " +
                                              format_number(bounds.min.z) + " to " +
                                              format_number(bounds.max.z) + ")");
        return true;
    }

    static constexpr std::size_t kMaxWarnings = 100;

    // Not owned; read() copies it into the level and into each message.
    std::string_view m_file;
    const LevelLimits& m_limits;
    // Empty as long as nothing has failed, which is what fail() tests.
    std::string m_error;
    std::vector<std::string> m_warnings;
    std::size_t m_warnings_dropped = 0;
};

} // namespace

// The same spellings that read_level accepts. Anything other than Bump gives "ramp".
std::string_view level_family_name(LevelFamily family) {
    return family == LevelFamily::Bump ? "bump" : "ramp";
}

// The strings are part of the file format: piece() compares a level's "type" with them, so
// changing one here changes which files load.
std::string_view piece_type_name(PieceType type) {
    switch (type) {
    case PieceType::Road:
        return "road";
    case PieceType::Ramp:
        return "ramp";
    case PieceType::Platform:
        return "platform";
    case PieceType::Plank:
        return "plank";
    case PieceType::Wall:
        return "wall";
    }
    // Reached only by a value that is none of the enumerators. With no default in the switch,
    // compilers can warn when a new enumerator has no case.
    return "road";
}

// piece() stores this name without passing it through is_known_material(), and the file's own
// material replaces it only when that one is known.
std::string_view default_material(PieceType type) {
    switch (type) {
    case PieceType::Road:
        return "asphalt";
    case PieceType::Ramp:
        return "ramp";
    case PieceType::Platform:
        return "concrete";
    case PieceType::Plank:
        return "wood";
    case PieceType::Wall:
        return "barrier";
    }
    return "asphalt";
}

bool is_known_material(std::string_view name) {
    return world_table::find_material(name) != nullptr;
}

// Covers the whole line, including any stretch before the spawn, whereas check_level measures from
// the spawn. Starting at 1 makes an empty or one-point line give 0.
float LevelData::driving_line_length() const {
    float length = 0.0f;
    for (std::size_t i = 1; i < driving_line.size(); ++i)
        length += glm::length(driving_line[i].position - driving_line[i - 1].position);
    return length;
}

int LevelData::ramp_stars(float seconds) const {
    return ramp_level_stars(seconds, par_time);
}

// The scale stays at 1, so the piece's size is not part of the matrix. Callers have to apply it to
// their local points, as track_bounds does.
Mat4 piece_transform(const TrackPiece& piece) {
    return trs(piece.position, quat_from_euler(piece.rotation), Vec3(1.0f));
}

LevelBounds track_bounds(const LevelData& level) {
    if (level.pieces.empty()) return {};
    // Starts inside out, with min at the largest float and max at the lowest, so the first corner
    // replaces both. This is why a level without pieces has to return earlier.
    LevelBounds bounds{Vec3(std::numeric_limits<float>::max()),
                       Vec3(-std::numeric_limits<float>::max())};
    for (const TrackPiece& piece : level.pieces) {
        const Mat4 transform = piece_transform(piece);
        // Only x and z are halved: the origin is at the centre of the bottom face, so y runs from
        // 0 to the full height. An unturned 4 x 1 x 10 piece at the origin spans -2..2, 0..1 and
        // -5..5.
        const Vec3 half(piece.size.x * 0.5f, piece.size.y, piece.size.z * 0.5f);
        // The three bits of `corner` choose the side on each axis: 5 is binary 101, so +x, bottom
        // and +z. Turning the eight corners and not just the centre is what makes tilted pieces
        // count in full.
        for (int corner = 0; corner < 8; ++corner) {
            const Vec3 local((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : 0.0f,
                             (corner & 4) ? half.z : -half.z);
            const Vec3 world(transform * Vec4(local, 1.0f));
            bounds.min = glm::min(bounds.min, world);
            bounds.max = glm::max(bounds.max, world);
        }
    }
    return bounds;
}

LevelCost level_cost(const LevelData& level) {
    // Mirrors the level builder: keep the two in step (a test builds a level at every budget
    // and counts the objects it made).
    LevelCost cost;
    cost.pieces = level.pieces.size();
    // A level with one 30 m road and a finish comes to 30: 2 here, 9 for the road, 1 each for the
    // empty checkpoint and fail volume lists, 3 for the ground, 11 for the finish and 1 for each
    // of the last three lines that add a fixed 1.
    std::size_t n = 2; // the level's root and its track
    for (const TrackPiece& piece : level.pieces) {
        if (piece.type == PieceType::Ramp) {
            n += 5; // the piece, its shape and three chevrons
            continue;
        }
        n += 2;
        if (piece.type == PieceType::Road) n += 2; // its two verges
        // Longer roads gain one object per full 6 m: 30 m adds 5, while a road of exactly 8 m adds
        // none.
        if (piece.type == PieceType::Road && piece.size.z > 8.0f)
            n += static_cast<std::size_t>(piece.size.z / 6.0f);
    }
    n += 1 + level.checkpoints.size();
    n += 1 + level.fail_volumes.size();
    n += 3;                    // the solid ground, its shape and the fail volume lying on it
    if (level.finish) n += 11; // the volume, two posts and eight banner squares
    n += 1 + 2 * level.end_zones.size();
    n += 1;
    for (const LevelBox& hurdle : level.hurdles)
        n += 1 + std::max<std::size_t>(1, static_cast<std::size_t>(hurdle.size.x / 0.6f));
    n += 1 + level.obstacle_markers.size();
    cost.objects = n;
    if (!level.pieces.empty()) {
        const LevelBounds bounds = track_bounds(level);
        // The longer horizontal side of the bounds, not their diagonal; height is left out. With
        // no pieces the extent keeps its default.
        cost.extent = std::max(bounds.max.x - bounds.min.x, bounds.max.z - bounds.min.z);
    }
    return cost;
}

LevelBox level_ground(const LevelData& level) {
    constexpr float kDepth = 3.0f;   // below the lowest point of the track (m)
    constexpr float kMargin = 60.0f; // beyond the track on every side (m)
    constexpr float kThickness = 1.0f;
    const LevelBounds b = track_bounds(level);
    LevelBox ground;
    const float top = b.min.y - kDepth;
    // A box's position is its bottom, so the thickness is taken off to bring the upper face to
    // `top`. With the lowest track point at 0, the slab reaches from -4 to -3.
    ground.position = {(b.min.x + b.max.x) * 0.5f, top - kThickness, (b.min.z + b.max.z) * 0.5f};
    // The margin is added twice, once for each side: a track 10 m wide gets ground 130 m wide.
    ground.size = {b.max.x - b.min.x + 2.0f * kMargin, kThickness,
                   b.max.z - b.min.z + 2.0f * kMargin};
    return ground;
}

LevelBox ground_fail_volume(const LevelData& level) {
    LevelBox volume = level_ground(level);
    // Must be worked out before position.y and size.y change below. For ground with its surface at
    // -3, the volume reaches from -3.5 to -2: half a metre into the slab and one metre above it.
    const float top = volume.position.y + volume.size.y;
    volume.position.y = top - 0.5f;
    volume.size.y = 1.5f;
    return volume;
}

// The temporary reader lives until read() returns, so the views and the reference it holds stay
// valid for as long as they are used.
LevelParseResult parse_level(std::string_view text, std::string_view file_name,
                             const LevelLimits& limits) {
    return LevelReader(file_name, limits).read(text);
}

LevelParseResult load_level(const std::filesystem::path& path, const LevelLimits& limits) {
    // With forward slashes on each platform. It serves both as the prefix of messages and as the
    // level's file_name.
    const std::string name = path.generic_string();
    LevelParseResult result;
    // The caller's limit can lower the hard ceiling but not raise it.
    const std::size_t max_bytes = std::min(limits.json.max_bytes, JsonLimits::kMaxInputBytes);
    FileReadResult read = read_regular_file(path, max_bytes);
    switch (read.status) {
    case FileReadStatus::Ok:
        return parse_level(read.text, name, limits);
    case FileReadStatus::Missing:
    case FileReadStatus::NotRegular:
        result.error = name + ": not found or not a file";
        return result;
    case FileReadStatus::TooLarge:
        result.error = name + ": larger than " + std::to_string(max_bytes) + " bytes";
        return result;
    case FileReadStatus::Failed:
        break;
    }
    // Any status not handled above lands here, and the reader's own message is passed on
    // unchanged, without the name in front.
    result.error = read.error;
    return result;
}

} // namespace siren
