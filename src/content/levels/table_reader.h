#pragma once
// Reads the fields of a content table (cars.json, worlds.json) with the place of every fault:
// "cars.json: cars[3].engine.torque_scale: must be between 0.2 and 4". Every reader records its
// fault and returns false, and reading goes on, so one pass lists every fault of a file (up to a
// bound). Unknown keys are warnings: the file still loads, the content check refuses it.

#include "platform/core/color.h"
#include "platform/json/json_document.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

/// The JSON bounds of a content table: a few kilobytes today, nothing near these.
JsonLimits content_table_limits();

class TableReader {
public:
    /// `file` prefixes every message ("cars.json").
    explicit TableReader(std::string_view file) : m_file(file) {}

    /// Records a fault at `path` ("cars[3].mass"); returns false.
    bool fail(const std::string& path, std::string_view what);
    void warn(const std::string& path, std::string_view what);

    /// True when `node` is an object; its keys outside `known` (and "notes") are warnings.
    bool object(JsonNode node, const std::string& path,
                std::initializer_list<std::string_view> known);
    /// An array of `min`..`max` entries.
    bool array(JsonNode node, const std::string& path, std::size_t min, std::size_t max);
    bool number(JsonNode node, const std::string& path, double min, double max, float& out,
                std::string_view unit = "");
    /// As number(), but a missing node keeps `out`.
    bool optional_number(JsonNode node, const std::string& path, double min, double max, float& out,
                         std::string_view unit = "");
    bool integer(JsonNode node, const std::string& path, int min, int max, int& out);
    bool flag(JsonNode node, const std::string& path, bool& out);
    /// Printable ASCII text of `min`..`max` bytes.
    bool text(JsonNode node, const std::string& path, std::size_t min, std::size_t max,
              std::string& out);
    /// A name that is also a file or key name: 1..`max` of a-z, 0-9, '_' and '-'.
    bool name(JsonNode node, const std::string& path, std::size_t max, std::string& out);
    /// [r, g, b] each 0..1 (alpha 1).
    bool color(JsonNode node, const std::string& path, Color& out);
    /// As color(), but a missing node keeps `out`.
    bool optional_color(JsonNode node, const std::string& path, Color& out);

    bool ok() const { return m_errors.empty(); }
    /// Every fault, "file: path: what", at most kMaxMessages (the last says how many more).
    std::vector<std::string> errors() const;
    std::vector<std::string> warnings() const;

    static constexpr std::size_t kMaxMessages = 20;

private:
    std::string m_file;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_warnings;
    std::size_t m_errors_dropped = 0;
    std::size_t m_warnings_dropped = 0;
};

/// "cars[3]" and "cars.mass" from a path and an index or a key.
std::string table_index(const std::string& path, std::size_t index);
std::string table_member(const std::string& path, std::string_view key);

} // namespace siren
