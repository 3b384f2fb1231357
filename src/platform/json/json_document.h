#pragma once
// The JSON reader: parses one text (RFC 8259 JSON, UTF-8, an optional byte-order mark) into a
// read-only tree of JsonNode views.
//
// The text is outside input (the promotion feed, level files): parsing never throws and never
// crashes, whatever the bytes. Everything a hostile text could use to exhaust the machine is
// bounded by JsonLimits and checked while parsing, so a text nested 100000 levels deep is refused
// at the first level past the limit without building anything deeper. Failures come back as a
// document whose ok() is false, with an error text that names the place when there is one:
// "line 3, column 14: syntax error while parsing object - unexpected '}'; expected string literal".
//
// Numbers that overflow a double ("1e400"), invalid UTF-8, control characters in strings,
// comments, trailing commas and anything after the top-level value are errors. Object members
// keep their document order.

#include "platform/json/json_node.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace siren {

/// Bounds checked while parsing. A bound of 0 refuses everything it bounds (max_depth 0 allows
/// only a bare scalar; max_members 0 only empty arrays and objects).
struct JsonLimits {
    /// Texts longer than this are refused before parsing (bytes). Capped at kMaxInputBytes.
    std::size_t max_bytes = 1024 * 1024;
    /// Arrays and objects nested deeper than this are refused; a top-level array is depth 1, so
    /// `[[1]]` has depth 2 and a bare scalar depth 0.
    int max_depth = 64;
    /// Strings (values and keys) longer than this after decoding are refused (bytes).
    std::size_t max_string_bytes = std::numeric_limits<std::size_t>::max();
    /// Objects with more members or arrays with more elements than this are refused.
    std::size_t max_members = std::numeric_limits<std::size_t>::max();

    /// The largest max_bytes honoured (bytes): the node storage indexes with 32 bits.
    static constexpr std::size_t kMaxInputBytes = std::size_t{256} * 1024 * 1024;
};

/// Why a parse failed.
enum class JsonError {
    None,           ///< parsed
    NotParsed,      ///< a default-constructed document
    Syntax,         ///< not JSON (truncated, trailing garbage, bad escape, number overflow...)
    TooLarge,       ///< longer than max_bytes
    TooDeep,        ///< nested deeper than max_depth
    StringTooLong,  ///< a string or key longer than max_string_bytes
    TooManyMembers, ///< an object or array with more than max_members entries
    OutOfMemory     ///< the machine ran out of memory while building the tree
};

class JsonDocument {
public:
    /// A document that holds nothing: ok() is false, error_kind() NotParsed.
    JsonDocument();
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    JsonDocument(const JsonDocument&) = delete;
    JsonDocument& operator=(const JsonDocument&) = delete;

    /// Parses `text` (not kept: the document copies what it needs). Never throws. On failure the
    /// document holds no tree, root() is a missing node and error() says what and, where it can,
    /// where ("line L, column C: ..."; lines and columns count from 1, columns in bytes).
    [[nodiscard]] static JsonDocument parse(std::string_view text, const JsonLimits& limits = {});

    bool ok() const { return m_error_kind == JsonError::None; }
    JsonError error_kind() const { return m_error_kind; }
    /// Empty when ok().
    const std::string& error() const { return m_error; }
    /// The top-level value; a missing node when !ok(). Valid while this document lives.
    JsonNode root() const;

private:
    std::unique_ptr<JsonStorage> m_storage;
    JsonError m_error_kind = JsonError::NotParsed;
    std::string m_error;
};

} // namespace siren
