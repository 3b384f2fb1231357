/*
 * Answers queries on a parsed tree by following a node's index into the flat arrays of
 * JsonStorage. JsonNode's queries first turn away a null storage pointer or an unsuitable type
 * with an empty result, which is what lets lookups be chained. A container names a run of
 * `children`, and each entry there leads back to an index in `values`. Nodes, ranges and iterators
 * hold plain pointers to the storage and never write to it.
 */
#include "platform/json/json_node.h"

#include "platform/json/json_storage.h"

#include <cmath>

namespace siren {

std::string_view json_type_name(JsonType type) {
    switch (type) {
    case JsonType::Missing:
        return "missing";
    case JsonType::Null:
        return "null";
    case JsonType::Bool:
        return "boolean";
    case JsonType::Number:
        return "number";
    case JsonType::String:
        return "string";
    case JsonType::Array:
        return "array";
    case JsonType::Object:
        return "object";
    }
    return "missing";
}

JsonType JsonNode::type() const {
    // The pointer, not the index, marks a missing node: a default node also has index 0, which in
    // a parsed document is the root.
    return m_storage ? m_storage->values[m_index].type : JsonType::Missing;
}

std::size_t JsonNode::size() const {
    if (!m_storage) return 0;
    const JsonStorage::Value& v = m_storage->values[m_index];
    return (v.type == JsonType::Array || v.type == JsonType::Object) ? v.child_count : 0;
}

JsonNode JsonNode::member(std::string_view key) const {
    if (!m_storage) return {};
    const JsonStorage::Value& v = m_storage->values[m_index];
    if (v.type != JsonType::Object) return {};
    // Scanning from the end makes a repeated key give its last value, as most readers do.
    for (std::uint32_t i = v.child_begin + v.child_count; i > v.child_begin; --i) {
        // `i` stays one past the entry read, so the unsigned counter never drops below
        // child_begin, which may be 0. With child_begin 4 and child_count 3 this reads entries 6,
        // 5, 4.
        const JsonStorage::Child& c = m_storage->children[i - 1];
        if (m_storage->slice(c.key_begin, c.key_size) == key) return {m_storage, c.value};
    }
    return {};
}

JsonNode JsonNode::element(std::size_t index) const {
    if (!m_storage) return {};
    const JsonStorage::Value& v = m_storage->values[m_index];
    // `children` is shared by all containers, so the bound keeps the lookup in its own run: with
    // child_begin 4 and child_count 3, index 3 would read entry 7.
    if (v.type != JsonType::Array || index >= v.child_count) return {};
    return {m_storage, m_storage->children[v.child_begin + index].value};
}

JsonMemberRange JsonNode::members() const {
    if (!m_storage) return {};
    const JsonStorage::Value& v = m_storage->values[m_index];
    if (v.type != JsonType::Object) return {};
    return {m_storage, v.child_begin, v.child_begin + v.child_count};
}

JsonElementRange JsonNode::elements() const {
    if (!m_storage) return {};
    const JsonStorage::Value& v = m_storage->values[m_index];
    if (v.type != JsonType::Array) return {};
    return {m_storage, v.child_begin, v.child_begin + v.child_count};
}

std::string_view JsonNode::text() const {
    if (!m_storage) return {};
    const JsonStorage::Value& v = m_storage->values[m_index];
    switch (v.type) {
    case JsonType::String:
    case JsonType::Number:
        return m_storage->slice(v.text_begin, v.text_size);
    case JsonType::Bool:
        return v.bool_value ? "true" : "false";
    default:
        return {};
    }
}

std::optional<std::string_view> JsonNode::as_string() const {
    if (!is_string()) return std::nullopt;
    return text();
}

std::optional<double> JsonNode::as_number() const {
    if (!is_number()) return std::nullopt;
    return m_storage->values[m_index].number;
}

std::optional<std::int64_t> JsonNode::as_int() const {
    if (!is_number()) return std::nullopt;
    const JsonStorage::Value& v = m_storage->values[m_index];
    // The stored integer avoids the double's rounding: 9007199254740993 would come back from
    // `number` as 9007199254740992.
    if (v.has_int) return v.integer;
    // Written as a fraction or exponent ("3.0", "1e2"), or an integer too big for 64 bits
    // (which arrives as a rounded double): accept only whole values strictly inside the range,
    // since a double of exactly -2^63 may be the rounding of a text just below it.
    constexpr double kTwo63 = 9223372036854775808.0;
    // "3.0" passes and gives 3, while "2.5" truncates to 2 and is refused. The range test must
    // precede the cast, which is undefined for a double that does not fit.
    if (std::trunc(v.number) != v.number || v.number <= -kTwo63 || v.number >= kTwo63)
        return std::nullopt;
    return static_cast<std::int64_t>(v.number);
}

std::optional<bool> JsonNode::as_bool() const {
    if (!is_bool()) return std::nullopt;
    return m_storage->values[m_index].bool_value;
}

JsonMember JsonMemberIterator::operator*() const {
    // Nothing is checked here: end() and a default-constructed iterator must not be dereferenced.
    const JsonStorage::Child& c = m_storage->children[m_position];
    return {m_storage->slice(c.key_begin, c.key_size), JsonNode(m_storage, c.value)};
}

JsonNode JsonElementIterator::operator*() const {
    return JsonNode(m_storage, m_storage->children[m_position].value);
}

} // namespace siren
