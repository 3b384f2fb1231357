#pragma once
// A read-only view of one value inside a parsed JsonDocument.
//
// A node is two words (the document's storage and an index) and is copied by value. It stays
// valid for as long as the JsonDocument it came from lives, moves of the document included; using
// a node after its document is destroyed is a programmer mistake. A node that names nothing (a
// member that is not there, an index past the end, a default-constructed node, the root of a
// failed parse) is a *missing* node: every query on it is safe and answers "nothing" (type
// Missing, size 0, empty text, empty optionals, empty ranges), so lookups can be chained:
// `doc.root().member("spawn").member("yaw").as_number()`.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace siren {

struct JsonStorage;
class JsonMemberRange;
class JsonElementRange;

enum class JsonType { Missing, Null, Bool, Number, String, Array, Object };

/// "missing", "null", "boolean", "number", "string", "array" or "object": for error messages.
std::string_view json_type_name(JsonType type);

class JsonNode {
public:
    /// A missing node.
    JsonNode() = default;

    JsonType type() const;
    bool is_missing() const { return type() == JsonType::Missing; }
    bool is_null() const { return type() == JsonType::Null; }
    bool is_bool() const { return type() == JsonType::Bool; }
    bool is_number() const { return type() == JsonType::Number; }
    bool is_string() const { return type() == JsonType::String; }
    bool is_array() const { return type() == JsonType::Array; }
    bool is_object() const { return type() == JsonType::Object; }

    /// Members of an object or elements of an array; 0 for every other node. A key written twice
    /// counts twice (both are kept, in document order).
    std::size_t size() const;

    /// The member with this key (exact, case-sensitive bytes) of an object, or a missing node when
    /// there is none or this is not an object. A key written more than once gives its last value.
    /// Lookup is a linear scan of the members: fine for the small objects the game reads.
    JsonNode member(std::string_view key) const;
    /// True when this is an object with a member of this key.
    bool has_member(std::string_view key) const { return !member(key).is_missing(); }

    /// Element `index` (0-based) of an array, or a missing node when out of range or not an array.
    JsonNode element(std::size_t index) const;

    /// The members of an object in document order (empty for anything else).
    JsonMemberRange members() const;
    /// The elements of an array in order (empty for anything else).
    JsonElementRange elements() const;

    /// The value as text: a string's characters (escapes decoded, UTF-8), a number as it is
    /// written in the document ("7", "-2.50", "1e3"), "true" or "false" for a boolean; empty text
    /// for null, arrays, objects and missing nodes. The view lives as long as the document.
    std::string_view text() const;

    /// The characters of a string node; empty optional for every other type (a number is not
    /// converted: use text() for "value as text").
    std::optional<std::string_view> as_string() const;
    /// The value of a number node (integers beyond 2^53 are rounded to the nearest double);
    /// empty for every other type. Always finite: the reader rejects numbers that overflow.
    std::optional<double> as_number() const;
    /// The value of a number node that is a whole number within the 64-bit signed range
    /// ("12", "-3", "3.0", "1e2"); empty for fractions ("2.5"), values out of range
    /// ("9223372036854775808") and every other type.
    std::optional<std::int64_t> as_int() const;
    /// The value of a boolean node; empty for every other type (no "truthy" conversion).
    std::optional<bool> as_bool() const;

    friend bool operator==(const JsonNode&, const JsonNode&) = default;

private:
    friend class JsonDocument;
    friend class JsonMemberIterator;
    friend class JsonElementIterator;
    JsonNode(const JsonStorage* storage, std::uint32_t index)
        : m_storage(storage), m_index(index) {}

    const JsonStorage* m_storage = nullptr;
    std::uint32_t m_index = 0;
};

/// One member of an object: its key and its value, both valid as long as the document.
struct JsonMember {
    std::string_view key;
    JsonNode value;
};

/// Walks an object's members in document order.
class JsonMemberIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = JsonMember;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = JsonMember;

    JsonMemberIterator() = default;
    JsonMember operator*() const;
    JsonMemberIterator& operator++() {
        ++m_position;
        return *this;
    }
    JsonMemberIterator operator++(int) {
        JsonMemberIterator before = *this;
        ++m_position;
        return before;
    }
    friend bool operator==(const JsonMemberIterator&, const JsonMemberIterator&) = default;

private:
    friend class JsonMemberRange;
    JsonMemberIterator(const JsonStorage* storage, std::uint32_t position)
        : m_storage(storage), m_position(position) {}
    const JsonStorage* m_storage = nullptr;
    std::uint32_t m_position = 0;
};

/// Walks an array's elements in order.
class JsonElementIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = JsonNode;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = JsonNode;

    JsonElementIterator() = default;
    JsonNode operator*() const;
    JsonElementIterator& operator++() {
        ++m_position;
        return *this;
    }
    JsonElementIterator operator++(int) {
        JsonElementIterator before = *this;
        ++m_position;
        return before;
    }
    friend bool operator==(const JsonElementIterator&, const JsonElementIterator&) = default;

private:
    friend class JsonElementRange;
    JsonElementIterator(const JsonStorage* storage, std::uint32_t position)
        : m_storage(storage), m_position(position) {}
    const JsonStorage* m_storage = nullptr;
    std::uint32_t m_position = 0;
};

/// The members of one object, for range-for: `for (const JsonMember& m : node.members())`.
class JsonMemberRange {
public:
    JsonMemberIterator begin() const { return {m_storage, m_begin}; }
    JsonMemberIterator end() const { return {m_storage, m_end}; }
    std::size_t size() const { return m_end - m_begin; }
    bool empty() const { return m_begin == m_end; }

private:
    friend class JsonNode;
    JsonMemberRange() = default;
    JsonMemberRange(const JsonStorage* storage, std::uint32_t begin, std::uint32_t end)
        : m_storage(storage), m_begin(begin), m_end(end) {}
    const JsonStorage* m_storage = nullptr;
    std::uint32_t m_begin = 0;
    std::uint32_t m_end = 0;
};

/// The elements of one array, for range-for: `for (JsonNode e : node.elements())`.
class JsonElementRange {
public:
    JsonElementIterator begin() const { return {m_storage, m_begin}; }
    JsonElementIterator end() const { return {m_storage, m_end}; }
    std::size_t size() const { return m_end - m_begin; }
    bool empty() const { return m_begin == m_end; }

private:
    friend class JsonNode;
    JsonElementRange() = default;
    JsonElementRange(const JsonStorage* storage, std::uint32_t begin, std::uint32_t end)
        : m_storage(storage), m_begin(begin), m_end(end) {}
    const JsonStorage* m_storage = nullptr;
    std::uint32_t m_begin = 0;
    std::uint32_t m_end = 0;
};

} // namespace siren
