#pragma once
// Internal to platform/json: the flat storage behind JsonDocument and JsonNode. Not part of the
// interface; only the reader's own .cpp files include it.

#include "platform/json/json_node.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

struct JsonStorage {
    struct Value {
        JsonType type = JsonType::Null;
        bool has_int = false; ///< `integer` holds the exact value
        bool bool_value = false;
        std::uint32_t text_begin = 0; ///< string characters or number text, in `text`
        std::uint32_t text_size = 0;
        std::uint32_t child_begin = 0; ///< arrays and objects: their entries in `children`
        std::uint32_t child_count = 0;
        double number = 0.0;
        std::int64_t integer = 0;
    };
    /// An array element (empty key) or an object member.
    struct Child {
        std::uint32_t key_begin = 0;
        std::uint32_t key_size = 0;
        std::uint32_t value = 0;
    };

    std::vector<Value> values; ///< values[0] is the root
    std::vector<Child> children;
    std::string text; ///< every string, key and number text, back to back

    std::string_view slice(std::uint32_t begin, std::uint32_t size) const {
        return std::string_view(text).substr(begin, size);
    }
};

} // namespace siren
