/*
 * Checks what a PrefStore promises its callers: typed reads with defaults, a pending count that
 * follows real changes, values that come back exactly after a reopen, and failures that leave
 * committed data alone. Tests of plain behaviour build the store on a Log alone. The tests on
 * files open it in a TempFolder, end its scope and open it again to see what reached the disk.
 * Where locks or stored rows matter, a RawDatabase works on the same file as a second connection.
 * The last test covers the saturating arithmetic, apart from the store.
 */
#include "platform/prefs/pref_store.h"
#include "platform/prefs/raw_database.h"
#include "platform/prefs/saturating.h"
#include "support/temp_folder.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace siren {
namespace {

using testkit::RawDatabase;
using testkit::TempFolder;

// Lets floats be compared by bit pattern: == takes -0.0f for 0.0f, so a sign lost on the way to
// disk would pass unnoticed.
std::uint32_t bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// Counts only Error entries, so a test can demand exactly one for a failure, or none, whatever is
// logged at other levels.
std::size_t error_lines(const Log& log) {
    std::size_t n = 0;
    for (const auto& entry : log.entries())
        if (entry.level == LogLevel::Error) ++n;
    return n;
}

TEST(PrefStore, MissingKeysAndOtherTypesReadAsDefaults) {
    Log log;
    PrefStore store(log);
    EXPECT_EQ(store.get_int("money"), 0);
    EXPECT_EQ(store.get_float("musicVolume"), 0.0f);
    EXPECT_EQ(store.get_string("MultiplayerPlayerName"), "");
    // The get_int above must not have created the key as a side effect.
    EXPECT_FALSE(store.has_key("money"));
    EXPECT_FALSE(store.type_of("money"));

    store.set_int("money", 150);
    EXPECT_TRUE(store.has_key("money"));
    // Reads do not convert between types: the int 150 gives 0.0f here, not 150.0f, although
    // has_key says the key exists.
    EXPECT_EQ(store.get_float("money"), 0.0f);
    EXPECT_EQ(store.get_string("money"), "");

    // A write of another type replaces the value; the old type then reads its default.
    store.set_string("money", "lots");
    EXPECT_EQ(store.type_of("money"), PrefType::String);
    EXPECT_EQ(store.get_int("money"), 0);
    EXPECT_EQ(store.get_string("money"), "lots");
    store.set_float("money", 2.5f);
    EXPECT_EQ(store.get_string("money"), "");
    EXPECT_EQ(store.get_float("money"), 2.5f);
    // Writes of an int, a string and a float under one key leave one entry, not one per type.
    EXPECT_EQ(store.size(), 1u);

    // Keys are compared exactly.
    store.set_int("is_car_bought_2", 1);
    EXPECT_EQ(store.get_int("is_car_bought_2"), 1);
    EXPECT_FALSE(store.has_key("Is_car_bought_2"));
    EXPECT_FALSE(store.has_key("is_car_bought_2 "));
    EXPECT_FALSE(store.has_key("is_car_bought_with_rewarded2"));
}

TEST(PrefStore, OnlyRealChangesArePending) {
    Log log;
    PrefStore store(log);
    store.set_int("money", 5);
    store.set_float("rear_camber_0", 0.0f);
    store.set_string("name", "Player1234");
    // A first write counts even when its value equals the default: rear_camber_0 is set to 0.0f,
    // which is also what the absent key would read as.
    EXPECT_EQ(store.pending_changes(), 3u);
    // On a store built without a folder save() succeeds and clears the count, whereas after a
    // failed open it returns false (see LockedFileIsLeftInPlace).
    EXPECT_TRUE(store.save());
    EXPECT_EQ(store.pending_changes(), 0u);

    store.set_int("money", 5);
    store.set_string("name", "Player1234");
    store.set_float("rear_camber_0", 0.0f);
    EXPECT_EQ(store.pending_changes(), 0u);
    store.set_float("rear_camber_0", -0.0f); // a different float, though it compares equal
    store.set_int("money", 6);
    store.set_int("money", 7);
    // Keys are counted, not writes: money went from 5 to 6 to 7 and counts once, rear_camber_0
    // once for its changed sign bit.
    EXPECT_EQ(store.pending_changes(), 2u);
}

TEST(PrefStore, ValuesSurviveReopenExactly) {
    TempFolder folder;
    const float denormal = std::numeric_limits<float>::denorm_min();
    // The length is explicit because the text has a NUL in the middle, where a plain C string
    // would end. The literal has 27 bytes before its terminator, so 28 takes in that terminator
    // and the value also ends in a NUL.
    const std::string odd_text = std::string("tab\there, nul\0inside, \xC3\xA9t\xC3\xA9", 28);
    // The quote would end an SQL string literal, so this key only comes back if it reaches the
    // database as data and not as part of a statement.
    const std::string hostile_key = "x'); DROP TABLE prefs; --";
    {
        Log log;
        // The test has not made the data subfolder, so open() has to create it before the
        // database.
        PrefStore store = PrefStore::open(folder.path() / "data", log);
        ASSERT_EQ(store.status(), PrefOpenStatus::Created);
        ASSERT_TRUE(store.is_persistent());
        store.set_int("money", std::numeric_limits<std::int32_t>::max());
        store.set_int("debt", std::numeric_limits<std::int32_t>::min());
        store.set_float("front_suspension_0", 0.2f);
        store.set_float("tiny", denormal);
        store.set_float("minus_zero", -0.0f);
        store.set_float("far", -std::numeric_limits<float>::infinity());
        store.set_float("not_a_number", std::numeric_limits<float>::quiet_NaN());
        store.set_string("odd", odd_text);
        store.set_string(hostile_key, "still a value");
        store.set_string("", "empty key");
        store.set_int("changes_type", 3);
        ASSERT_TRUE(store.save());
        // The key is already committed as an int, so the second commit has to replace both type
        // and value of a stored row, not just insert a new one.
        store.set_string("changes_type", "now a string");
        ASSERT_TRUE(store.commit_if_dirty());
        EXPECT_EQ(error_lines(log), 0u);
    }
    Log log;
    PrefStore store = PrefStore::open(folder.path() / "data", log);
    ASSERT_EQ(store.status(), PrefOpenStatus::Opened);
    EXPECT_EQ(error_lines(log), 0u);
    // Ten keys written once plus changes_type, which must not leave a second row behind for its
    // old type.
    EXPECT_EQ(store.size(), 11u);
    EXPECT_EQ(store.get_int("money"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.get_int("debt"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(bits(store.get_float("front_suspension_0")), bits(0.2f));
    EXPECT_EQ(bits(store.get_float("tiny")), bits(denormal));
    EXPECT_EQ(bits(store.get_float("minus_zero")), bits(-0.0f));
    EXPECT_EQ(store.get_float("far"), -std::numeric_limits<float>::infinity());
    // NaN compares unequal even to itself, so EXPECT_EQ would fail here; only being NaN is
    // required, not the same payload bits.
    EXPECT_TRUE(std::isnan(store.get_float("not_a_number")));
    EXPECT_EQ(store.get_string("odd"), odd_text);
    EXPECT_EQ(store.get_string(hostile_key), "still a value");
    EXPECT_EQ(store.get_string(""), "empty key");
    EXPECT_EQ(store.type_of("changes_type"), PrefType::String);
    EXPECT_EQ(store.get_string("changes_type"), "now a string");

    // Both settings are kept in the database file, so a second connection sees what was really
    // written there and not what the store believes.
    RawDatabase raw(store.path());
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.text("PRAGMA application_id"), std::to_string(PrefStore::kApplicationId));
}

TEST(PrefStore, DestructionCommitsPendingChanges) {
    TempFolder folder;
    {
        // Declared before the store so that it is destroyed after it: the store's destructor still
        // commits.
        Log log;
        PrefStore store = PrefStore::open(folder.path(), log);
        // There is no save() on purpose; the end of the scope is the only thing that can bring
        // this value to disk.
        store.set_int("GameplayType", 1);
    }
    Log log;
    PrefStore store = PrefStore::open(folder.path(), log);
    EXPECT_EQ(store.get_int("GameplayType"), 1);
}

TEST(PrefStore, DumpListsSortedTypedLines) {
    Log log;
    PrefStore store(log);
    store.set_int("money", -150);
    store.set_float("musicVolume", -20.0f);
    store.set_float("front_suspension_0", 0.2f);
    store.set_float("rear_camber_0", 1.0f / 3.0f);
    store.set_string("MultiplayerPlayerName", "Player4711");
    store.set_string("car_color_0", "AAAAgD8AAIA/AACAPwAAgD8=");
    // Tabs and newlines separate the dump's fields and lines, so those inside a key or value must
    // come out as escapes, and the backslash too, or the escapes would be ambiguous.
    store.set_string("a\tb", "line\nbreak\\ \x01");
    store.set_int("1_level_locked_5", 1);
    // The order is by character code: digits, then capitals, then small letters, so
    // MultiplayerPlayerName comes before a\tb. Floats print in the shortest form that still reads
    // back the same, 0.2 and -20 but 0.33333334.
    EXPECT_EQ(store.dump(), "1_level_locked_5\tint\t1\n"
                            "MultiplayerPlayerName\tstring\tPlayer4711\n"
                            "a\\tb\tstring\tline\\nbreak\\\\ \\x01\n"
                            "car_color_0\tstring\tAAAAgD8AAIA/AACAPwAAgD8=\n"
                            "front_suspension_0\tfloat\t0.2\n"
                            "money\tint\t-150\n"
                            "musicVolume\tfloat\t-20\n"
                            "rear_camber_0\tfloat\t0.33333334\n");
    // The printed float reads back to the same float.
    EXPECT_EQ(std::stof("0.33333334"), 1.0f / 3.0f);
}

TEST(PrefStore, FailedCommitKeepsChangesAndRetries) {
    TempFolder folder;
    Log log;
    PrefStoreSettings settings;
    settings.retry_interval_seconds = 0.0f; // the end-of-frame commit retries at once
    PrefStore store = PrefStore::open(folder.path(), log, settings);
    store.set_int("money", 100);
    store.set_string("MultiplayerPlayerName", "Player1000");
    ASSERT_TRUE(store.save());

    // Its busy timeout is zero, so its own statements fail at once instead of waiting for the
    // store.
    RawDatabase other(store.path());
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK); // holds the only write lock

    store.set_int("money", 250);
    store.set_int("GameplayType", 1);
    EXPECT_FALSE(store.commit_if_dirty());
    EXPECT_FALSE(store.save());
    EXPECT_EQ(error_lines(log), 1u) << "one line for a run of identical failures";
    // Two keys, money and GameplayType; the player name was committed by the save above and has
    // not changed since.
    EXPECT_TRUE(log.contains("commit of 2 changed keys failed"));
    EXPECT_EQ(store.get_int("money"), 250);
    EXPECT_EQ(store.pending_changes(), 2u);
    // Memory already says 250 while the file keeps the last committed 100: a failed commit must
    // leave no part of itself behind.
    EXPECT_EQ(other.text("SELECT value FROM prefs WHERE key = 'money'"), "100");

    ASSERT_EQ(other.exec("ROLLBACK"), SQLITE_OK);
    // Works straight after the rollback because the retry interval is 0. Both failed calls above,
    // commit_if_dirty and save, count in the "2 failed attempts" logged next.
    EXPECT_TRUE(store.commit_if_dirty());
    EXPECT_EQ(store.pending_changes(), 0u);
    EXPECT_TRUE(log.contains("commit succeeded after 2 failed attempts"));
    EXPECT_EQ(other.text("SELECT value FROM prefs WHERE key = 'money'"), "250");
    EXPECT_EQ(other.text("SELECT value FROM prefs WHERE key = 'GameplayType'"), "1");
    EXPECT_EQ(other.text("SELECT value FROM prefs WHERE key = 'MultiplayerPlayerName'"),
              "Player1000");
}

TEST(PrefStore, LockedFileIsLeftInPlace) {
    TempFolder folder;
    {
        Log log;
        PrefStore store = PrefStore::open(folder.path(), log);
        store.set_int("money", 42);
    }
    const auto path = folder / "prefs.sqlite3";
    {
        // Another copy of the game holding the file: not a damaged file, so nothing is moved.
        RawDatabase other(path);
        // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read; the exclusive
        // locking mode shuts them out as well, so the open itself fails and not just a later
        // write.
        ASSERT_EQ(other.exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE"), SQLITE_OK);
        Log log;
        PrefStoreSettings settings;
        // Without a wait the open gives up at once, as the lock is held for the whole scope.
        settings.open_busy_timeout_ms = 0;
        PrefStore store = PrefStore::open(folder.path(), log, settings);
        EXPECT_EQ(store.status(), PrefOpenStatus::Unavailable);
        EXPECT_FALSE(store.is_persistent());
        EXPECT_EQ(error_lines(log), 1u);
        store.set_int("money", 7); // still usable, in memory only
        EXPECT_EQ(store.get_int("money"), 7);
        EXPECT_FALSE(store.save());
        for (const auto& file : std::filesystem::directory_iterator(folder.path()))
            EXPECT_EQ(file.path().string().find(".corrupt-"), std::string::npos) << file.path();
    }
    Log log;
    PrefStore store = PrefStore::open(folder.path(), log);
    EXPECT_EQ(store.status(), PrefOpenStatus::Opened);
    // 42 was committed before the lock was taken; the 7 lived in the memory of the store that
    // could not open the file and went with it.
    EXPECT_EQ(store.get_int("money"), 42);
}

TEST(PrefStore, UnusableFolderRunsInMemory) {
    TempFolder folder;
    // A regular file stands where the path needs a folder, so creating "data" beneath it must
    // fail.
    std::FILE* blocker = std::fopen((folder / "file").c_str(), "w");
    ASSERT_NE(blocker, nullptr);
    std::fclose(blocker);
    Log log;
    PrefStore store = PrefStore::open(folder / "file" / "data", log);
    EXPECT_EQ(store.status(), PrefOpenStatus::Unavailable);
    EXPECT_TRUE(log.contains("cannot create the data folder"));
    store.set_int("money", 3);
    EXPECT_EQ(store.get_int("money"), 3);
    EXPECT_FALSE(store.commit_if_dirty());
}

TEST(Saturating, StopsAtTheLimits) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t a, b, sum, difference;
    };
    // Each row gives a, b, a + b and a - b after clamping. Subtracting kMin is the case that
    // negating b would get wrong, as -kMin does not fit: 0 - kMin is 2147483648 and clamps to
    // kMax, while -5 - kMin is 2147483643, which fits as kMax - 4.
    const Case cases[] = {
        {100, 250, 350, -150},  {kMax - 10, 100, kMax, kMax - 110},
        {kMax, kMax, kMax, 0},  {kMin, -1, kMin, kMin + 1},
        {0, kMin, kMin, kMax},  {-5, kMin, kMin, kMax - 4},
        {kMin, kMax, -1, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(saturating_sub(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
}

} // namespace
} // namespace siren
