// Fuzz target: any text given to the JSON reader. Checks that parsing never misbehaves, that the
// tree reads back consistently through every query, and that it agrees with nlohmann's own DOM
// parser: the reader accepts exactly the texts the DOM parser accepts (unless a limit refused
// them) and holds the same values in the same order.

#include "platform/json/json_document.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace {

using ordered = nlohmann::ordered_json;

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "json fuzz: %s\ninput (%zu bytes):", what, input.size());
    for (const char c : input.substr(0, 4096))
        std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
    std::abort();
}

// Walks a node through every query and rebuilds it as a DOM value.
ordered rebuild(siren::JsonNode node, std::string_view input) {
    using siren::JsonType;
    switch (node.type()) {
    case JsonType::Missing:
        fail("a missing node inside the tree", input);
    case JsonType::Null:
        if (!node.text().empty() || node.size() != 0) fail("null has text or entries", input);
        return nullptr;
    case JsonType::Bool:
        if (!node.as_bool() || node.text() != (*node.as_bool() ? "true" : "false"))
            fail("bad boolean", input);
        return *node.as_bool();
    case JsonType::Number: {
        // The number text must be a JSON number that reads back as the same value.
        const ordered number = ordered::parse(node.text(), nullptr, false);
        if (!number.is_number()) fail("number text is not a number", input);
        if (!node.as_number() || number.get<double>() != *node.as_number())
            fail("number value differs", input);
        if (const auto i = node.as_int(); i && static_cast<double>(*i) != *node.as_number())
            fail("as_int differs from the value", input);
        return number;
    }
    case JsonType::String:
        if (node.as_string() != node.text() || node.size() != 0) fail("string views differ", input);
        return std::string(node.text());
    case JsonType::Array: {
        ordered out = ordered::array();
        std::size_t i = 0;
        for (const siren::JsonNode element : node.elements()) {
            if (node.element(i++) != element) fail("element(i) differs from iteration", input);
            out.push_back(rebuild(element, input));
        }
        if (i != node.size() || !node.element(i).is_missing()) fail("array size wrong", input);
        return out;
    }
    case JsonType::Object: {
        ordered out = ordered::object();
        std::size_t count = 0;
        for (const siren::JsonMember& m : node.members()) {
            ++count;
            out[std::string(m.key)] = rebuild(m.value, input); // a repeated key: the last one wins
        }
        for (const siren::JsonMember& m : node.members()) {
            // Lookup gives the last member with the key.
            siren::JsonNode last;
            for (const siren::JsonMember& other : node.members())
                if (other.key == m.key) last = other.value;
            if (node.member(m.key) != last || !node.has_member(m.key))
                fail("lookup differs", input);
        }
        if (count != node.size()) fail("object size wrong", input);
        return out;
    }
    }
    fail("unknown type", input);
}

void check_error_text(const siren::JsonDocument& doc, std::string_view input) {
    if (doc.ok() != doc.error().empty()) fail("error text does not match ok()", input);
    if (doc.error().size() > 400) fail("error text too long", input);
    for (const char c : doc.error())
        if (c < 0x20 || c > 0x7e) fail("error text is not printable ASCII", input);
    if (!doc.ok() && !doc.root().is_missing()) fail("a failed parse has a root", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const siren::JsonDocument doc = siren::JsonDocument::parse(text);
    check_error_text(doc, text);
    const bool accepted = ordered::accept(text);
    if (doc.ok()) {
        if (!accepted) fail("the reader accepted a text the DOM parser refuses", text);
        const ordered expected = ordered::parse(text);
        if (rebuild(doc.root(), text).dump() != expected.dump())
            fail("the tree differs from the DOM", text);
    } else if (doc.error_kind() == siren::JsonError::Syntax && accepted) {
        fail("the reader refused a valid text", text);
    }

    // Tight limits: refused or not, nothing misbehaves, and a text within them reads the same.
    siren::JsonLimits tight;
    tight.max_depth = 4;
    tight.max_string_bytes = 8;
    tight.max_members = 4;
    tight.max_bytes = 512;
    const siren::JsonDocument small = siren::JsonDocument::parse(text, tight);
    check_error_text(small, text);
    if (small.ok() && (!doc.ok() || rebuild(small.root(), text) != rebuild(doc.root(), text)))
        fail("the tightly limited parse disagrees", text);
    return 0;
}
