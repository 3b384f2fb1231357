/*
 * Checks how a colour is kept as Base64 text in the preference store and how the reader treats a
 * value it cannot use. Writing replaces what is under the key. Reading gives the colour, or clear
 * when there is no usable one, and leaves the store alone. Damage also adds one error line to the
 * log, which tells it from a missing key.
 */
#include "progress/color_record.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace siren {
namespace {

constexpr const char* kKey = "car_color_3";
constexpr const char* kCorruptLine = "Corrupt preference file for car_color_3";
constexpr const char* kNotFloatsLine = "car_color_3 is not a Float array";

// Record texts below were made with an independent Base64 encoder (Python's base64 module).
constexpr const char* kWhiteText = "AAAAgD8AAIA/AACAPwAAgD8=";

struct Fixture {
    // The log must be declared before the store, which is constructed with it.
    Log log;
    PrefStore store{log};
};

// Compares bit patterns, since == would treat -0.0 and 0.0 as equal and let a lost sign pass.
void expect_bits(Color actual, Color expected) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.r), std::bit_cast<std::uint32_t>(expected.r));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.g), std::bit_cast<std::uint32_t>(expected.g));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.b), std::bit_cast<std::uint32_t>(expected.b));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.a), std::bit_cast<std::uint32_t>(expected.a));
}

TEST(ColorRecord, WritesTheStoredLayout) {
    Fixture f;
    // The record is one type byte and four 4-byte floats: 17 bytes, which become 24 characters
    // with one padding sign.
    EXPECT_TRUE(write_color(f.store, "car_color_0", Color::white()));
    EXPECT_EQ(f.store.get_string("car_color_0"), kWhiteText);
    write_color(f.store, "car_color_1", {0.5f, 0.25f, 1.0f, 0.0f});
    EXPECT_EQ(f.store.get_string("car_color_1"), "AAAAAD8AAIA+AACAPwAAAAA=");
    f.store.set_int("car_color_2", 7); // a value of another type is replaced
    write_color(f.store, "car_color_2", Color::white());
    EXPECT_EQ(f.store.get_string("car_color_2"), kWhiteText);
}

TEST(ColorRecord, ReadsBackWhatWasWritten) {
    Fixture f;
    write_color(f.store, kKey, Color::white());
    EXPECT_EQ(read_color(f.store, f.log, kKey), Color::white());

    // These are values that a clamp or a trip through decimal text could change: a negative zero,
    // the smallest denormal and an infinity among them.
    const Color odd{-0.0f, std::numeric_limits<float>::denorm_min(), 123456.78f,
                    std::numeric_limits<float>::infinity()};
    write_color(f.store, kKey, odd);
    expect_bits(read_color(f.store, f.log, kKey), odd);
    EXPECT_TRUE(f.log.entries().empty());
}

TEST(ColorRecord, ValidRecordsOfOtherLengths) {
    struct Case {
        const char* name;
        const char* text;
        Color expected;
    };
    // A type byte followed by a whole number of floats is a valid record. With fewer than four the
    // result is clear, and a fifth is ignored, in both cases without a log line.
    const Case cases[] = {
        {"no floats", "AA==", Color::clear()},
        {"three floats", "AAAAgD8AAIA/AACAPw==", Color::clear()},
        {"five floats: the first four", "AM3MzD3NzEw+mpmZPs3MzD4AAAA/", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"four floats", "AM3MzD3NzEw+mpmZPs3MzD4=", {0.1f, 0.2f, 0.3f, 0.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.store.set_string(kKey, c.text);
        EXPECT_EQ(read_color(f.store, f.log, kKey), c.expected);
        EXPECT_TRUE(f.log.entries().empty());
    }
}

TEST(ColorRecord, MissingKeyIsClearWithoutALogLine) {
    Fixture f;
    EXPECT_EQ(read_color(f.store, f.log, kKey), Color::clear());
    EXPECT_TRUE(f.log.entries().empty());
    EXPECT_FALSE(f.store.has_key(kKey)); // reading writes nothing
}

TEST(ColorRecord, DamagedRecordsReadClearAndStayAsTheyAre) {
    struct Case {
        const char* name;
        // Held as std::string because the NUL case needs an explicit length of 24; a plain C
        // string would end at the NUL.
        std::string text;
        const char* line;
    };
    // Only the wrong type code gets the line about floats, since its text and length are in order.
    // Sixteen bytes are corrupt because the 15 after the type byte do not make whole floats.
    const Case cases[] = {
        {"type code 1", "AQAAgD8AAIA/AACAPwAAgD8=", kNotFloatsLine},
        {"16 bytes", "AAAAgD8AAIA/AACAPwAAgA==", kCorruptLine},
        {"empty text", "", kCorruptLine},
        {"unpadded", "AAAAgD8AAIA/AACAPwAAgD8", kCorruptLine},
        {"extra padding", "AAAAgD8AAIA/AACAPwAAgD8==", kCorruptLine},
        {"padding inside", "AAAAgD8AAIA/AACAPwAAgD8=AAAA", kCorruptLine},
        {"padding first", "=AAAgD8AAIA/AACAPwAAgD8=", kCorruptLine},
        {"lone padding", "====", kCorruptLine},
        {"three padding", "AM3M====", kCorruptLine},
        {"outside the alphabet", "AAAAgD8AAIA/AACAPwAAgD*=", kCorruptLine},
        {"URL-safe alphabet", "AAAAgD8AAIA_AACAPwAAgD8=", kCorruptLine},
        {"space inside", "AAAAgD8AAIA/ AACAPwAAgD8=", kCorruptLine},
        {"line break at the end", "AAAAgD8AAIA/AACAPwAAgD8=\n", kCorruptLine},
        {"unused bits set", "AAAAgD8AAIA/AACAPwAAgD9=", kCorruptLine},
        {"NUL inside", std::string("AAAAgD8AAIA/\0ACAPwAAgD8=", 24), kCorruptLine},
        {"high bytes", "AAAAgD8AAIA/AACAPwAAgD\xC3\xA9", kCorruptLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.store.set_string(kKey, c.text);
        f.store.set_int("car_color_4", 1);
        // Saving first brings the pending changes to 0, so the count after the read shows that
        // reading changed nothing.
        ASSERT_TRUE(f.store.save());
        EXPECT_EQ(read_color(f.store, f.log, kKey), Color::clear());
        ASSERT_EQ(f.log.entries().size(), 1u);
        EXPECT_TRUE(f.log.has_line(LogLevel::Error, c.line)) << f.log.entries().front().text;
        EXPECT_EQ(f.store.get_string(kKey), c.text);
        EXPECT_EQ(f.store.pending_changes(), 0u);
    }
}

TEST(ColorRecord, ValueOfAnotherTypeReadsAsCorrupt) {
    Fixture f;
    f.store.set_int(kKey, 1);
    EXPECT_EQ(read_color(f.store, f.log, kKey), Color::clear());
    // A stored integer counts as damage, unlike a missing key, and is left in place.
    EXPECT_TRUE(f.log.has_line(LogLevel::Error, kCorruptLine));
    EXPECT_EQ(f.store.get_int(kKey), 1);
}

} // namespace
} // namespace siren
