/*
 * Turns single JSON nodes into checked C++ values and collects a message for whatever does not
 * fit. Apart from object() and array(), which check only shape, a reader tests for a missing node,
 * then type, then range, and writes its output once the tests pass; a failed read thus leaves the
 * caller's value as it was. Faults go through fail() and remarks through warn(), which share a cap
 * on stored lines and count the overflow. Callers build the path of a nested field with
 * table_index() and table_member() before each read.
 */
#include "content/levels/table_reader.h"

#include <algorithm>
#include <cstdio>

namespace siren {
namespace {

// %g keeps six significant digits and drops trailing zeros, so limits read naturally in messages:
// 0.2 gives "0.2" and 5000.0 gives "5000".
std::string format_number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Keys come from the file: name them only in a short, printable form.
std::string printable(std::string_view key) {
    std::string out;
    for (const char c : key.substr(0, 40))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (key.size() > 40) out += "...";
    return out;
}

std::string found(JsonNode node) {
    return ", found " + std::string(json_type_name(node.type()));
}

// Works on a copy, so the summary line never enters the stored list and errors() can be called
// repeatedly while reading goes on. With 23 faults the result is 20 messages plus "cars.json: 3
// more faults not listed".
std::vector<std::string> bounded(const std::vector<std::string>& lines, std::size_t dropped,
                                 std::string_view file, std::string_view what) {
    std::vector<std::string> out = lines;
    if (dropped > 0)
        out.push_back(std::string(file) + ": " + std::to_string(dropped) + " more " +
                      std::string(what) + " not listed");
    return out;
}

} // namespace

// The byte bound also serves world_table::load() as its file size limit. Fields not set here keep
// the defaults of JsonLimits.
JsonLimits content_table_limits() {
    JsonLimits limits;
    limits.max_bytes = 256 * 1024;
    limits.max_depth = 8;
    limits.max_string_bytes = 256;
    limits.max_members = 256;
    return limits;
}

std::string table_index(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// The root has an empty path, so its members are named "worlds" rather than ".worlds".
std::string table_member(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// The first fault is stored whatever follows, so ok(), which looks only at the stored list, stays
// correct when later faults are merely counted. The constant false lets a reader report and leave
// in one return statement.
bool TableReader::fail(const std::string& path, std::string_view what) {
    if (m_errors.size() < kMaxMessages)
        m_errors.push_back(m_file + ": " + (path.empty() ? "" : path + ": ") + std::string(what));
    else
        ++m_errors_dropped;
    return false;
}

void TableReader::warn(const std::string& path, std::string_view what) {
    if (m_warnings.size() < kMaxMessages)
        m_warnings.push_back(m_file + ": " + path + ": " + std::string(what));
    else
        ++m_warnings_dropped;
}

std::vector<std::string> TableReader::errors() const {
    return bounded(m_errors, m_errors_dropped, m_file, "faults");
}

std::vector<std::string> TableReader::warnings() const {
    return bounded(m_warnings, m_warnings_dropped, m_file, "warnings");
}

// Warnings do not change the result: an object full of unknown keys still returns true. Absent
// known keys are not noticed here; they surface when the caller reads that member.
bool TableReader::object(JsonNode node, const std::string& path,
                         std::initializer_list<std::string_view> known) {
    if (node.is_missing()) return fail(path, "missing");
    if (!node.is_object()) return fail(path, "expected an object" + found(node));
    // Keys met so far; a key given three times is warned about twice, at its second and third
    // place.
    std::vector<std::string_view> seen;
    for (const JsonMember& m : node.members()) {
        const bool is_known =
            m.key == "notes" || std::find(known.begin(), known.end(), m.key) != known.end();
        if (!is_known) warn(table_member(path, printable(m.key)), "unknown field, ignored");
        if (std::find(seen.begin(), seen.end(), m.key) != seen.end())
            warn(table_member(path, printable(m.key)), "given more than once; the last counts");
        seen.push_back(m.key);
    }
    return true;
}

bool TableReader::array(JsonNode node, const std::string& path, std::size_t min, std::size_t max) {
    if (node.is_missing()) return fail(path, "missing");
    if (!node.is_array()) return fail(path, "expected an array" + found(node));
    // Both bounds are inclusive. Equal bounds ask for an exact count and get the shorter message:
    // 3 and 3 give "must hold 3 entries".
    if (node.size() < min || node.size() > max)
        return fail(path, min == max ? "must hold " + std::to_string(min) + " entries"
                                     : "must hold " + std::to_string(min) + " to " +
                                           std::to_string(max) + " entries");
    return true;
}

bool TableReader::number(JsonNode node, const std::string& path, double min, double max, float& out,
                         std::string_view unit) {
    if (node.is_missing()) return fail(path, "missing");
    const auto value = node.as_number();
    if (!value) return fail(path, "expected a number" + found(node));
    // Checked as a double: a value beyond float range never reaches the cast.
    if (!(*value >= min && *value <= max))
        return fail(path, "must be a number from " + format_number(min) + " to " +
                              format_number(max) + (unit.empty() ? "" : " " + std::string(unit)));
    out = static_cast<float>(*value);
    return true;
}

bool TableReader::optional_number(JsonNode node, const std::string& path, double min, double max,
                                  float& out, std::string_view unit) {
    return node.is_missing() || number(node, path, min, max, out, unit);
}

// The type is tested apart from the value, so a string is reported by its type, while a number
// that as_int() cannot deliver gets the range message. The range test comes before the cast, which
// therefore cannot cut the value.
bool TableReader::integer(JsonNode node, const std::string& path, int min, int max, int& out) {
    if (node.is_missing()) return fail(path, "missing");
    if (!node.is_number()) return fail(path, "expected a whole number" + found(node));
    const auto value = node.as_int();
    if (!value || *value < min || *value > max)
        return fail(path, "must be a whole number from " + std::to_string(min) + " to " +
                              std::to_string(max));
    out = static_cast<int>(*value);
    return true;
}

bool TableReader::flag(JsonNode node, const std::string& path, bool& out) {
    if (node.is_missing()) return fail(path, "missing");
    const auto value = node.as_bool();
    if (!value) return fail(path, "expected true or false" + found(node));
    out = *value;
    return true;
}

bool TableReader::text(JsonNode node, const std::string& path, std::size_t min, std::size_t max,
                       std::string& out) {
    if (node.is_missing()) return fail(path, "missing");
    const auto value = node.as_string();
    if (!value) return fail(path, "expected a string" + found(node));
    // Counts bytes, which equal characters for any text that also passes the ASCII test below. The
    // length is tested first, so a long non-ASCII text is reported for its length.
    if (value->size() < min || value->size() > max)
        return fail(path, "must be " + std::to_string(min) + " to " + std::to_string(max) +
                              " characters");
    for (const char c : *value)
        if (c < 0x20 || c >= 0x7f) return fail(path, "must be printable ASCII");
    out = std::string(*value);
    return true;
}

bool TableReader::name(JsonNode node, const std::string& path, std::size_t max, std::string& out) {
    // Read into a local first: text() would already have written to `out` before the stricter
    // character test could refuse the name.
    std::string value;
    if (!text(node, path, 1, max, value)) return false;
    for (const char c : value)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return fail(path, "must be made of a-z, 0-9, '_' and '-'");
    out = std::move(value);
    return true;
}

bool TableReader::color(JsonNode node, const std::string& path, Color& out) {
    if (node.is_missing()) return fail(path, "missing");
    if (!node.is_array() || node.size() != 3)
        return fail(path, "expected [red, green, blue], each from 0 to 1");
    Color c{0.0f, 0.0f, 0.0f, 1.0f};
    // number() stands left of && so that it runs even after an earlier channel failed. For [2,
    // 0.5, -1] both entry 0 and entry 2 are reported, and `out` keeps its old colour because only
    // a full set is copied.
    bool good = number(node.element(0), table_index(path, 0), 0.0, 1.0, c.r);
    good = number(node.element(1), table_index(path, 1), 0.0, 1.0, c.g) && good;
    good = number(node.element(2), table_index(path, 2), 0.0, 1.0, c.b) && good;
    if (good) out = c;
    return good;
}

bool TableReader::optional_color(JsonNode node, const std::string& path, Color& out) {
    return node.is_missing() || color(node, path, out);
}

} // namespace siren
