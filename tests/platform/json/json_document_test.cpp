/*
 * Feeds short JSON texts to JsonDocument::parse and checks either the nodes that come back or the
 * error kind and text. A lookup starts at root() and goes on through member() and element(); a
 * step that finds nothing yields a missing node, so chains need no checks in between. Later tests
 * cover refusals for syntax, depth, total size, string length and member count, passing JsonLimits
 * to bring the limits within reach.
 */
#include "platform/json/json_document.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace siren {
namespace {

TEST(JsonDocument, ReadsEveryKindOfValue) {
    const JsonDocument doc = JsonDocument::parse(R"({
        "name": "Ramp \"one\"\n", "count": 12, "ratio": -2.50, "on": true, "off": false,
        "nothing": null, "list": [1, "two", [3], {}], "empty": {}, "e": "\u00e9\ud83d\ude00"
    })");
    ASSERT_TRUE(doc.ok()) << doc.error();
    const JsonNode root = doc.root();
    EXPECT_TRUE(root.is_object());
    EXPECT_EQ(root.size(), 9u);
    EXPECT_EQ(root.member("name").as_string(), "Ramp \"one\"\n");
    EXPECT_EQ(root.member("count").as_int(), 12);
    EXPECT_EQ(root.member("ratio").as_number(), -2.5);
    EXPECT_EQ(root.member("on").as_bool(), true);
    EXPECT_EQ(root.member("off").as_bool(), false);
    EXPECT_TRUE(root.member("nothing").is_null());
    EXPECT_EQ(root.member("e").as_string(), "\xc3\xa9\xf0\x9f\x98\x80");

    const JsonNode list = root.member("list");
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.element(0).as_int(), 1);
    EXPECT_EQ(list.element(1).text(), "two");
    EXPECT_EQ(list.element(2).element(0).as_int(), 3);
    EXPECT_TRUE(list.element(3).is_object());
    EXPECT_EQ(list.element(3).size(), 0u);
    EXPECT_TRUE(root.member("empty").members().empty());
}

TEST(JsonDocument, ScalarsAndEmbeddedNulAtTheTop) {
    EXPECT_EQ(JsonDocument::parse("  42 ").root().as_int(), 42);
    EXPECT_TRUE(JsonDocument::parse("null").root().is_null());
    const JsonDocument nul = JsonDocument::parse(R"("a\u0000b")");
    ASSERT_TRUE(nul.ok());
    // The length is given because a view built from the bare literal would stop at the zero byte
    // and hold just "a".
    EXPECT_EQ(nul.root().text(), std::string_view("a\0b", 3));
    // A UTF-8 byte-order mark before the value is allowed.
    EXPECT_EQ(JsonDocument::parse("\xEF\xBB\xBF[true]").root().element(0).as_bool(), true);
}

TEST(JsonDocument, ValueAsTextGivesStringsNumbersAndBooleans) {
    const JsonDocument doc = JsonDocument::parse(
        R"({"id_number": 7, "id_text": "7", "price": "$0.99", "big": 1e3, "neg": -0.50,
            "yes": true, "null": null, "list": [1], "obj": {"a": 1}})");
    ASSERT_TRUE(doc.ok()) << doc.error();
    const JsonNode root = doc.root();
    // An id written as a number or as a string reads the same as text.
    EXPECT_EQ(root.member("id_number").text(), "7");
    EXPECT_EQ(root.member("id_text").text(), "7");
    EXPECT_EQ(root.member("price").text(), "$0.99");
    // text() gives a number as it was spelled in the source: 1e3 is not expanded to 1000, and
    // -0.50 keeps its last zero.
    EXPECT_EQ(root.member("big").text(), "1e3");
    EXPECT_EQ(root.member("neg").text(), "-0.50");
    EXPECT_EQ(root.member("yes").text(), "true");
    // Null, containers and absent members all read as the same empty text, so a caller that must
    // tell them apart has to ask the node itself.
    EXPECT_EQ(root.member("null").text(), "");
    EXPECT_EQ(root.member("list").text(), "");
    EXPECT_EQ(root.member("obj").text(), "");
    EXPECT_EQ(root.member("absent").text(), "");
    // as_string does not convert numbers; text does.
    EXPECT_FALSE(root.member("id_number").as_string().has_value());
}

TEST(JsonDocument, MissingMembersGiveEmptyNodesEverywhere) {
    const JsonDocument doc = JsonDocument::parse(R"({"a": {"b": [10, 20]}, "s": "x"})");
    ASSERT_TRUE(doc.ok());
    const JsonNode root = doc.root();
    const JsonNode missing = root.member("nope");
    EXPECT_TRUE(missing.is_missing());
    EXPECT_FALSE(root.has_member("nope"));
    EXPECT_TRUE(root.has_member("a"));
    // Chains through missing nodes, wrong types and bad indexes stay safe and empty.
    EXPECT_TRUE(root.member("nope").member("deeper").element(3).is_missing());
    EXPECT_TRUE(root.member("s").member("x").is_missing());
    // The kind of lookup must match the kind of node: an index into an object finds nothing, and
    // neither does the name "0" in an array.
    EXPECT_TRUE(root.member("a").element(0).is_missing());
    EXPECT_TRUE(root.member("a").member("b").element(2).is_missing());
    EXPECT_TRUE(root.member("a").member("b").member("0").is_missing());
    EXPECT_EQ(root.member("a").member("b").element(1).as_int(), 20);
    EXPECT_EQ(missing.size(), 0u);
    EXPECT_EQ(missing.text(), "");
    EXPECT_FALSE(missing.as_number() || missing.as_int() || missing.as_bool() ||
                 missing.as_string());
    EXPECT_TRUE(missing.members().empty());
    EXPECT_TRUE(missing.elements().empty());
    EXPECT_TRUE(JsonNode().is_missing());
    // Keys are exact bytes.
    EXPECT_TRUE(root.member("A").is_missing());
}

TEST(JsonDocument, IteratesMembersInDocumentOrder) {
    const JsonDocument doc =
        JsonDocument::parse(R"({"zeta": 1, "alpha": 2, "mid": 3, "alpha": 4, "": 5})");
    ASSERT_TRUE(doc.ok());
    std::vector<std::string> keys;
    std::vector<std::int64_t> values;
    for (const JsonMember& m : doc.root().members()) {
        keys.emplace_back(m.key);
        values.push_back(m.value.as_int().value_or(-1));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha", "mid", "alpha", ""}));
    EXPECT_EQ(values, (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    // A repeated key keeps both entries; lookup gives the last one.
    EXPECT_EQ(doc.root().size(), 5u);
    EXPECT_EQ(doc.root().member("alpha").as_int(), 4);
    EXPECT_EQ(doc.root().member("").as_int(), 5);

    const JsonDocument arr = JsonDocument::parse(R"([3, [1, 2], 1, {"k": 0}, 2])");
    ASSERT_TRUE(arr.ok());
    std::vector<std::string> types;
    for (JsonNode e : arr.root().elements())
        types.emplace_back(json_type_name(e.type()));
    EXPECT_EQ(types, (std::vector<std::string>{"number", "array", "number", "object", "number"}));
}

TEST(JsonDocument, NodesStayValidWhenTheDocumentMoves) {
    JsonDocument doc = JsonDocument::parse(R"({"key": "value"})");
    // The node is taken before the move and read after it, so it must refer to storage that moves
    // along with the document, not to the address of doc itself.
    const JsonNode value = doc.root().member("key");
    JsonDocument moved = std::move(doc);
    EXPECT_EQ(value.text(), "value");
    EXPECT_EQ(moved.root().member("key"), value);
}

TEST(JsonDocument, IntConversionRejectsFractionsAndOutOfRange) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // What counts is the value, not the spelling: 3.0 gives 3 and -2.5e1 gives -25, while 1e-1 has
    // a fraction left. 9223372036854775807 and 9223372036854775808 round to the same double, so a
    // conversion that went only through a double could not give kMax for the first and nothing for
    // the second.
    const struct {
        const char* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"12", 12},
        {"-3", -3},
        {"0", 0},
        {"-0", 0},
        {"3.0", 3},
        {"1e2", 100},
        {"-2.5e1", -25},
        {"2.5", std::nullopt},
        {"1e-1", std::nullopt},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"1e19", std::nullopt},
        {"\"7\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases) {
        const JsonDocument doc = JsonDocument::parse(c.text);
        // Each row is valid JSON, so an expected nullopt means that the conversion declined, not
        // that the parse failed.
        ASSERT_TRUE(doc.ok()) << c.text << ": " << doc.error();
        EXPECT_EQ(doc.root().as_int(), c.expected) << c.text;
    }
    // The number keeps its value as a double even when it is not an int.
    EXPECT_EQ(JsonDocument::parse("18446744073709551615").root().as_number(),
              18446744073709551615.0);
}

TEST(JsonDocument, SyntaxErrorsNameTheLineAndColumn) {
    // Where a row gives a full column, it is the place the parser gave up: the truncated text has
    // 11 characters and is reported at 12, one past its end, and [1, 2,] is reported at the
    // bracket in column 7, not at the comma in 6. Rows that end at "column " fix the line alone.
    const struct {
        const char* text;
        const char* where; // the error text starts with this
    } cases[] = {
        {"", "line 1, column 1: "},
        {"{\"a\": [1, 2", "line 1, column 12: "},            // truncated
        {"{\"a\": 1}\n  x", "line 2, column 3: "},           // trailing garbage
        {"{\"a\": 1} {}", "line 1, column 10: "},            // a second value
        {"[1, 2,]", "line 1, column 7: "},                   // trailing comma
        {"{\n  \"a\": 1,\n  b: 2\n}", "line 3, column 3: "}, // unquoted key
        {"[\"bad \\q escape\"]", "line 1, column "},
        {"[\"tab\tinside\"]", "line 1, column "}, // raw control character
        {"[\"\xff\xfe\"]", "line 1, column "},    // not UTF-8
        {"// comment\n{}", "line 1, column "},
        {"[NaN]", "line 1, column "},
        {"[1e400]", "line 1, column "}, // overflows a double
        {"{\"a\" 1}", "line 1, column "},
        {"\"unterminated", "line 1, column "},
    };
    for (const auto& c : cases) {
        const JsonDocument doc = JsonDocument::parse(c.text);
        EXPECT_FALSE(doc.ok()) << c.text;
        EXPECT_EQ(doc.error_kind(), JsonError::Syntax) << c.text;
        EXPECT_TRUE(doc.root().is_missing());
        EXPECT_EQ(doc.error().rfind(c.where, 0), 0u) << c.text << " -> " << doc.error();
    }
    EXPECT_NE(JsonDocument::parse("[1e400]").error().find("overflow"), std::string::npos);
    // The error quotes the text only as short printable ASCII.
    const std::string bad_bytes = JsonDocument::parse("[\"\xff\x01\"]").error();
    EXPECT_NE(bad_bytes.find("\\xff"), std::string::npos) << bad_bytes;
    const std::string long_token =
        JsonDocument::parse("[" + std::string(100000, 'x') + "]").error();
    EXPECT_LT(long_token.size(), 300u);
    for (const char c : bad_bytes + long_token)
        EXPECT_TRUE(c >= 0x20 && c < 0x7f);
}

TEST(JsonDocument, DeepNestingIsRefusedAtTheLimitWithoutCrashing) {
    // 100000 levels: refused at level 65 with the place of the first bracket too many.
    for (const char open : {'[', '{'}) {
        std::string deep;
        for (int i = 0; i < 100000; ++i)
            deep += open == '[' ? "[" : "{\"k\":";
        const JsonDocument doc = JsonDocument::parse(deep);
        EXPECT_EQ(doc.error_kind(), JsonError::TooDeep);
        // An array level takes one character, so the 65th bracket is in column 65. An object level
        // takes the five characters {"k":, so 64 of them fill 320 columns and the 65th brace is in
        // column 321.
        const std::string column = std::to_string(open == '[' ? 65 : 64 * 5 + 1);
        EXPECT_EQ(doc.error(), "line 1, column " + column + ": nested deeper than 64 levels");
    }
    auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') +
               std::string(static_cast<std::size_t>(depth), ']');
    };
    EXPECT_TRUE(JsonDocument::parse(nested(64)).ok());
    EXPECT_EQ(JsonDocument::parse(nested(65)).error_kind(), JsonError::TooDeep);
    JsonLimits shallow;
    shallow.max_depth = 2;
    EXPECT_TRUE(JsonDocument::parse("[[1], {\"a\": 1}, []]", shallow).ok());
    // The outer array is level 1 and the object level 2, so the first bracket after "a": opens
    // level 3; it is the eighth character of its line, counting the leading space.
    const JsonDocument doc = JsonDocument::parse("[[1],\n {\"a\": [[]]}]", shallow);
    EXPECT_EQ(doc.error(), "line 2, column 8: nested deeper than 2 levels");
}

TEST(JsonDocument, OversizedInputIsRefusedBeforeParsing) {
    JsonLimits limits;
    limits.max_bytes = 10;
    EXPECT_TRUE(JsonDocument::parse("[1,2,3,44]", limits).ok());
    const JsonDocument doc = JsonDocument::parse("[1,2,3,444]", limits);
    EXPECT_EQ(doc.error_kind(), JsonError::TooLarge);
    EXPECT_EQ(doc.error(), "the text is 11 bytes, more than the limit of 10");

    std::string big = "\"" + std::string(1024 * 1024 - 2, 'a') + "\"";
    EXPECT_TRUE(JsonDocument::parse(big).ok()); // exactly 1 MiB, the default limit
    // A trailing space adds no value but counts toward the size, which is taken over the whole
    // text.
    big += " ";
    EXPECT_EQ(JsonDocument::parse(big).error_kind(), JsonError::TooLarge);
}

TEST(JsonDocument, StringAndMemberLimits) {
    JsonLimits limits;
    limits.max_string_bytes = 4;
    // The limit counts decoded bytes: the two escapes are 12 characters in the source but 2 bytes
    // each once decoded, 4 in total.
    EXPECT_TRUE(JsonDocument::parse(R"({"abcd": "\u00e9\u00e9"})", limits).ok());
    JsonDocument doc = JsonDocument::parse("{\"a\": \"ok\",\n \"b\": \"too long\"}", limits);
    EXPECT_EQ(doc.error_kind(), JsonError::StringTooLong);
    // Column 7 is the opening quote of the value, not the fifth byte, where the limit was passed.
    EXPECT_EQ(doc.error(), "line 2, column 7: string longer than 4 bytes");
    doc = JsonDocument::parse(R"({"long key": 1})", limits);
    EXPECT_EQ(doc.error(), "line 1, column 2: string longer than 4 bytes");

    // Back to the defaults, or the 4-byte string limit would stay in force for the rest of the
    // test.
    limits = {};
    limits.max_members = 3;
    EXPECT_TRUE(JsonDocument::parse("[1, 2, 3]", limits).ok());
    doc = JsonDocument::parse("[[], [1, 2, 3, 4]]", limits);
    EXPECT_EQ(doc.error_kind(), JsonError::TooManyMembers);
    // The limit applies to each container by itself, and the place reported is the container's
    // opening bracket: the outer array has two elements and passes, and the inner one starts in
    // column 6.
    EXPECT_EQ(doc.error(), "line 1, column 6: array with more than 3 elements");
    doc = JsonDocument::parse(R"({"a":1,"b":2,"c":3,"d":4})", limits);
    EXPECT_EQ(doc.error(), "line 1, column 1: object with more than 3 members");
}

TEST(JsonDocument, DefaultDocumentHoldsNothing) {
    const JsonDocument doc;
    EXPECT_FALSE(doc.ok());
    // A kind of its own keeps a document that was never parsed apart from one whose parse failed.
    EXPECT_EQ(doc.error_kind(), JsonError::NotParsed);
    EXPECT_TRUE(doc.root().is_missing());
}

} // namespace
} // namespace siren
