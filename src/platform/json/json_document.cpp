#include "platform/json/json_document.h"

#include "platform/json/json_storage.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace siren {
namespace {

// Line and column (from 1, columns in bytes) of the byte at `offset`.
std::string position_text(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1);
}

// Error texts go to logs and screens: quote the document's bytes only as printable ASCII
// (\xNN for the rest) and only so much of them.
std::string printable(std::string_view text, std::size_t max_bytes = 200) {
    std::string out;
    for (const char c : text) {
        if (out.size() >= max_bytes) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out;
}

enum class Landmark { Container, String };

// Offset of the n-th (from 1) opening bracket or string of a text that parsed cleanly up to it.
// The SAX interface gives no positions, so a limit hit inside it is located afterwards by
// counting the same tokens again; the count is exact because the text is valid JSON up to there.
std::size_t locate(std::string_view text, Landmark kind, std::uint64_t n) {
    bool in_string = false;
    bool escape = false;
    std::uint64_t containers = 0;
    std::uint64_t strings = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
            if (kind == Landmark::String && ++strings == n) return i;
        } else if (c == '{' || c == '[') {
            if (kind == Landmark::Container && ++containers == n) return i;
        }
    }
    return text.size();
}

// Builds JsonStorage from nlohmann's SAX events. Children of the containers being read wait on
// one scratch stack; when a container closes, its run of children moves to the storage in one
// block, which keeps every container's entries contiguous and in document order.
class TreeBuilder {
public:
    using json = nlohmann::json;

    TreeBuilder(JsonStorage& storage, const JsonLimits& limits, std::string_view text)
        : m_storage(storage), m_limits(limits), m_text(text) {}

    bool null() { return add_value(JsonStorage::Value{}); }
    bool boolean(bool value) {
        JsonStorage::Value v;
        v.type = JsonType::Bool;
        v.bool_value = value;
        return add_value(v);
    }
    bool number_integer(json::number_integer_t value) {
        JsonStorage::Value v = number_with_text(render(value));
        v.has_int = true;
        v.integer = value;
        v.number = static_cast<double>(value);
        return add_value(v);
    }
    bool number_unsigned(json::number_unsigned_t value) {
        JsonStorage::Value v = number_with_text(render(value));
        v.has_int = value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        v.integer = v.has_int ? static_cast<std::int64_t>(value) : 0;
        v.number = static_cast<double>(value);
        return add_value(v);
    }
    bool number_float(json::number_float_t value, const json::string_t& raw) {
        JsonStorage::Value v = number_with_text(raw);
        v.number = value;
        return add_value(v);
    }
    bool string(json::string_t& value) {
        if (!check_string(value)) return false;
        JsonStorage::Value v;
        v.type = JsonType::String;
        v.text_begin = append_text(value);
        v.text_size = static_cast<std::uint32_t>(value.size());
        return add_value(v);
    }
    bool binary(json::binary_t&) { return false; } // never produced by the JSON text parser
    bool start_object(std::size_t) { return open(JsonType::Object); }
    bool start_array(std::size_t) { return open(JsonType::Array); }
    bool key(json::string_t& value) {
        if (!check_string(value)) return false;
        m_key_begin = append_text(value);
        m_key_size = static_cast<std::uint32_t>(value.size());
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t position, const std::string&, const json::exception& ex) {
        fail(JsonError::Syntax, describe(position, ex.what()));
        return false;
    }

    JsonError error_kind() const { return m_error_kind; }
    const std::string& error() const { return m_error; }

private:
    struct Frame {
        std::uint32_t value;
        std::size_t scratch_begin;
        std::uint64_t ordinal; // which opening bracket of the text, from 1
    };

    void fail(JsonError kind, std::string text) {
        if (m_error_kind != JsonError::None) return;
        m_error_kind = kind;
        m_error = std::move(text);
    }

    // nlohmann's messages read "[json.exception.parse_error.101] parse error at line 1,
    // column 5: syntax error ..."; keep the part after the tag and put the place first.
    std::string describe(std::size_t position, std::string_view what) const {
        if (const auto tag_end = what.find("] "); tag_end != std::string_view::npos)
            what.remove_prefix(tag_end + 2);
        constexpr std::string_view kAt = "parse error at ";
        constexpr std::string_view kBare = "parse error: ";
        if (what.starts_with(kAt)) return printable(what.substr(kAt.size()));
        if (what.starts_with(kBare)) what.remove_prefix(kBare.size());
        // Messages without a place (a number that overflows): the position is just past the
        // last byte read.
        return position_text(m_text, position > 0 ? position - 1 : 0) + ": " + printable(what);
    }

    template <typename Int> static std::string render(Int value) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }

    JsonStorage::Value number_with_text(std::string_view text) {
        JsonStorage::Value v;
        v.type = JsonType::Number;
        v.text_begin = append_text(text);
        v.text_size = static_cast<std::uint32_t>(text.size());
        return v;
    }

    std::uint32_t append_text(std::string_view text) {
        const auto begin = static_cast<std::uint32_t>(m_storage.text.size());
        m_storage.text.append(text);
        return begin;
    }

    bool check_string(const std::string& value) {
        ++m_strings;
        if (value.size() <= m_limits.max_string_bytes) return true;
        fail(JsonError::StringTooLong,
             position_text(m_text, locate(m_text, Landmark::String, m_strings)) +
                 ": string longer than " + std::to_string(m_limits.max_string_bytes) + " bytes");
        return false;
    }

    // Adds a value as the root or as the next entry of the open container.
    bool add_value(const JsonStorage::Value& value) {
        const auto index = static_cast<std::uint32_t>(m_storage.values.size());
        if (!m_frames.empty()) {
            const Frame& frame = m_frames.back();
            if (m_scratch.size() - frame.scratch_begin >= m_limits.max_members) {
                const bool object = m_storage.values[frame.value].type == JsonType::Object;
                fail(JsonError::TooManyMembers,
                     position_text(m_text, locate(m_text, Landmark::Container, frame.ordinal)) +
                         (object ? ": object with more than " : ": array with more than ") +
                         std::to_string(m_limits.max_members) +
                         (object ? " members" : " elements"));
                return false;
            }
            JsonStorage::Child child;
            if (m_storage.values[frame.value].type == JsonType::Object) {
                child.key_begin = m_key_begin;
                child.key_size = m_key_size;
            }
            child.value = index;
            m_scratch.push_back(child);
        }
        m_storage.values.push_back(value);
        return true;
    }

    bool open(JsonType type) {
        ++m_containers;
        if (m_frames.size() >= static_cast<std::size_t>(m_limits.max_depth)) {
            fail(JsonError::TooDeep,
                 position_text(m_text, locate(m_text, Landmark::Container, m_containers)) +
                     ": nested deeper than " + std::to_string(m_limits.max_depth) + " levels");
            return false;
        }
        JsonStorage::Value v;
        v.type = type;
        const auto index = static_cast<std::uint32_t>(m_storage.values.size());
        if (!add_value(v)) return false;
        m_frames.push_back({index, m_scratch.size(), m_containers});
        return true;
    }

    bool close() {
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        JsonStorage::Value& v = m_storage.values[frame.value];
        v.child_begin = static_cast<std::uint32_t>(m_storage.children.size());
        v.child_count = static_cast<std::uint32_t>(m_scratch.size() - frame.scratch_begin);
        m_storage.children.insert(
            m_storage.children.end(),
            m_scratch.begin() + static_cast<std::ptrdiff_t>(frame.scratch_begin), m_scratch.end());
        m_scratch.resize(frame.scratch_begin);
        return true;
    }

    JsonStorage& m_storage;
    const JsonLimits& m_limits;
    std::string_view m_text;
    std::vector<Frame> m_frames;
    std::vector<JsonStorage::Child> m_scratch;
    std::uint32_t m_key_begin = 0;
    std::uint32_t m_key_size = 0;
    std::uint64_t m_containers = 0;
    std::uint64_t m_strings = 0;
    JsonError m_error_kind = JsonError::None;
    std::string m_error;
};

} // namespace

JsonDocument::JsonDocument() : m_error("nothing was parsed") {}
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

JsonDocument JsonDocument::parse(std::string_view text, const JsonLimits& limits) {
    JsonDocument doc;
    const std::size_t max_bytes = std::min(limits.max_bytes, JsonLimits::kMaxInputBytes);
    if (text.size() > max_bytes) {
        doc.m_error_kind = JsonError::TooLarge;
        doc.m_error = "the text is " + std::to_string(text.size()) +
                      " bytes, more than the limit of " + std::to_string(max_bytes);
        return doc;
    }
    try {
        auto storage = std::make_unique<JsonStorage>();
        TreeBuilder builder(*storage, limits, text);
        static constexpr char kEmpty[] = "";
        const char* first = text.empty() ? kEmpty : text.data();
        const bool parsed =
            nlohmann::json::sax_parse(first, first + text.size(), &builder,
                                      nlohmann::json::input_format_t::json, /*strict=*/true);
        if (!parsed || builder.error_kind() != JsonError::None) {
            doc.m_error_kind =
                builder.error_kind() == JsonError::None ? JsonError::Syntax : builder.error_kind();
            doc.m_error = builder.error().empty() ? "the text is not JSON" : builder.error();
            return doc;
        }
        storage->values.shrink_to_fit();
        storage->children.shrink_to_fit();
        doc.m_storage = std::move(storage);
        doc.m_error_kind = JsonError::None;
        doc.m_error.clear();
    } catch (const std::bad_alloc&) {
        doc.m_error_kind = JsonError::OutOfMemory;
        doc.m_error = "out of memory while reading the text";
    } catch (const std::exception& e) {
        // The SAX parser reports through parse_error() and should not throw; keep the promise of
        // this interface even if a library version does.
        doc.m_error_kind = JsonError::Syntax;
        doc.m_error = e.what();
    }
    return doc;
}

JsonNode JsonDocument::root() const {
    if (!m_storage || m_storage->values.empty()) return {};
    return JsonNode(m_storage.get(), 0);
}

} // namespace siren
