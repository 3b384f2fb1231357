// A database file that is damaged or belongs to something else is moved aside untouched and the
// game starts on a fresh store.

#include "platform/core/random.h"
#include "platform/prefs/pref_store.h"
#include "platform/prefs/raw_database.h"
#include "support/temp_folder.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace siren {
namespace {

namespace fs = std::filesystem;
using testkit::RawDatabase;
using testkit::TempFolder;

// A path whose size cannot be read gives an empty string instead of an exception, so a missing
// file and an empty one look the same to callers. The buffer is sized from the file first and
// filled in one binary read, which keeps NUL bytes and line endings exact for the byte-for-byte
// comparison.
std::string read_bytes(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Truncation matters when a file is already there: the DamagedPage case and the second round of
// the same-second test both replace an existing database, and no old tail may remain.
void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Takes the low byte of one draw per character. The fixed seed makes the same garbage on every
// run, so a failing case can be repeated.
std::string random_bytes(std::size_t count, std::uint64_t seed) {
    Random random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random.next_u64() & 0xff);
    return bytes;
}

const std::string kOurSchema = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER "
                               "NOT NULL, value ANY) STRICT, WITHOUT ROWID;";

// One way to spoil a store. `make` gets the path where the store looks for its file, in a folder
// that is still empty, and must leave every handle closed on return. `name` becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct DamagedFile {
    const char* name;
    std::function<void(const fs::path& db)> make;
};

const DamagedFile kDamagedFiles[] = {
    {"RandomBytes", [](const fs::path& db) { write_bytes(db, random_bytes(4096, 7)); }},
    {"ShortRandomBytes", [](const fs::path& db) { write_bytes(db, random_bytes(37, 8)); }},
    {"SqliteHeaderThenGarbage",
     [](const fs::path& db) {
         // The explicit length 16 keeps the NUL that ends SQLite's header string; without it the
         // literal would stop at 15 characters. 16 + 8176 gives 8192 bytes.
         write_bytes(db, std::string("SQLite format 3\0", 16) + random_bytes(8176, 9));
     }},
    {"OtherProgramsDatabaseWithWal",
     [](const fs::path& db) {
         RawDatabase other(db, /*keep_wal=*/true);
         other.exec("PRAGMA journal_mode = WAL; CREATE TABLE scores(name TEXT, points INTEGER);"
                    "INSERT INTO scores VALUES('ann', 3);");
     }},
    {"UnknownOlderVersion",
     [](const fs::path& db) {
         // Table and application id are the store's own here, so the version number alone has to
         // get the file rejected.
         RawDatabase other(db);
         other.exec(kOurSchema + "PRAGMA application_id = " +
                    std::to_string(PrefStore::kApplicationId) + "; PRAGMA user_version = -3;");
     }},
    {"OurHeaderWithoutTable",
     [](const fs::path& db) {
         // The reverse case: id and version fit, but the only table is `notes`, so checking the
         // header values is not enough.
         RawDatabase other(db);
         other.exec("CREATE TABLE notes(text TEXT); PRAGMA application_id = " +
                    std::to_string(PrefStore::kApplicationId) + "; PRAGMA user_version = 1;");
     }},
    {"DamagedPage",
     [](const fs::path& db) {
         {
             Log log;
             PrefStore store = PrefStore::open(db.parent_path(), log);
             // The values alone come to 300 * 200 = 60000 bytes, well over the 6 * 4096 = 24576
             // that the size check below asks for.
             for (int i = 0; i < 300; ++i)
                 store.set_string("key_" + std::to_string(i), std::string(200, 'a' + i % 26));
         } // closing checkpoints everything into the main file
         std::string bytes = read_bytes(db);
         ASSERT_GT(bytes.size(), 6u * 4096u);
         // Overwrites bytes 16384 to 20479 only. The start of the file stays intact, so it still
         // identifies itself as a store and the damage shows only further in.
         for (std::size_t i = 4u * 4096u; i < 5u * 4096u; ++i)
             bytes[i] = '\x5a';
         write_bytes(db, bytes);
     }},
};

class DamagedStore : public ::testing::TestWithParam<DamagedFile> {};

TEST_P(DamagedStore, IsMovedAsideAndReplacedByAFreshStore) {
    TempFolder folder;
    const fs::path db = folder / "prefs.sqlite3";
    GetParam().make(db);
    // Taken before the store is opened, since opening renames these files. The empty suffix stands
    // for the main file.
    std::map<std::string, std::string> before; // companion suffix -> bytes
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(db.string() + suffix)) before[suffix] = read_bytes(db.string() + suffix);
    // Only the presence of the -shm file is compared later, not its bytes: it is SQLite's shared
    // index of the WAL, and a connection may rewrite it.
    const bool had_shm = fs::exists(db.string() + "-shm");

    Log log;
    {
        // The inner scope closes this store before the folder is listed and the file is opened
        // again below.
        PrefStore store = PrefStore::open(folder.path(), log);
        EXPECT_EQ(store.status(), PrefOpenStatus::Replaced);
        EXPECT_EQ(store.size(), 0u);
        store.set_int("money", 30);
        EXPECT_TRUE(store.save());
    }

    fs::path moved;
    // Companions carry the same prefix as the moved main file, so they are filtered out by suffix;
    // their paths are then rebuilt as `moved` plus "-wal" or "-shm".
    for (const auto& file : fs::directory_iterator(folder.path())) {
        const std::string name = file.path().filename().string();
        if (name.rfind("prefs.sqlite3.corrupt-", 0) == 0 &&
            name.find("-wal") == std::string::npos && name.find("-shm") == std::string::npos)
            moved = file.path();
    }
    // Has to stop the test: with an empty `moved`, the search for its name in the log text below
    // would match any line.
    ASSERT_FALSE(moved.empty()) << "the old file must be kept";
    for (const auto& [suffix, bytes] : before)
        EXPECT_TRUE(read_bytes(moved.string() + suffix) == bytes) << "file" << suffix << " changed";
    if (had_shm) {
        EXPECT_TRUE(fs::exists(moved.string() + "-shm"));
    }

    std::size_t errors = 0;
    // Exactly one error is expected, and it must name both the old path and the new one, so that
    // the kept file can be found from the log alone.
    for (const auto& entry : log.entries()) {
        if (entry.level != LogLevel::Error) continue;
        ++errors;
        EXPECT_NE(entry.text.find(db.string()), std::string::npos) << entry.text;
        EXPECT_NE(entry.text.find(moved.string()), std::string::npos) << entry.text;
    }
    EXPECT_EQ(errors, 1u);

    // A separate log shows that the replacement happens once: the second open finds an ordinary
    // store and has nothing to report.
    Log reopen_log;
    PrefStore store = PrefStore::open(folder.path(), reopen_log);
    EXPECT_EQ(store.status(), PrefOpenStatus::Opened);
    EXPECT_EQ(store.get_int("money"), 30);
    EXPECT_TRUE(reopen_log.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStore, ::testing::ValuesIn(kDamagedFiles),
                         [](const auto& test_info) { return std::string(test_info.param.name); });

// Two damaged files set aside in quick succession must not share a name, or the second rename
// would overwrite the first. Seeds 20 and 21 give them different contents, and each round's store
// closes before the next round overwrites its file.
TEST(StoreRecovery, SecondDamageOnTheSameSecondGetsItsOwnName) {
    TempFolder folder;
    for (int round = 0; round < 2; ++round) {
        write_bytes(folder / "prefs.sqlite3", random_bytes(4096, 20 + round));
        Log log;
        PrefStore store = PrefStore::open(folder.path(), log);
        EXPECT_EQ(store.status(), PrefOpenStatus::Replaced);
    }
    std::size_t kept = 0;
    for (const auto& file : fs::directory_iterator(folder.path()))
        if (file.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0) ++kept;
    EXPECT_EQ(kept, 2u);
}

TEST(StoreRecovery, RowOfTheWrongTypeIsSkippedWithAWarning) {
    TempFolder folder;
    {
        Log log;
        PrefStore store = PrefStore::open(folder.path(), log);
        store.set_int("money", 10);
        store.set_int("GameplayType", 1);
    }
    {
        RawDatabase raw(folder / "prefs.sqlite3");
        // The value column is declared ANY, so even a STRICT table accepts text in an integer's
        // row. The second row has a proper integer, but 5000000000 is above the 32-bit maximum of
        // 2147483647.
        ASSERT_EQ(raw.exec("UPDATE prefs SET value = 'ten' WHERE key = 'money';"
                           "INSERT INTO prefs VALUES('big', 0, 5000000000);"),
                  SQLITE_OK);
    }
    Log log;
    PrefStore store = PrefStore::open(folder.path(), log);
    EXPECT_EQ(store.status(), PrefOpenStatus::Opened);
    EXPECT_FALSE(store.has_key("money"));
    EXPECT_EQ(store.get_int("big"), INT32_MAX) << "saturated, not dropped";
    EXPECT_EQ(store.get_int("GameplayType"), 1);
    EXPECT_TRUE(log.contains("skipped key \"money\""));
    EXPECT_TRUE(
        log.contains("key \"big\" holds 5000000000, outside the 32-bit range: read as 2147483647"));

    // A level finish adds 1000 to what reads as 0: the key is read-only for the run, the other
    // changes are saved, and the player is told.
    store.set_int("money", store.get_int("money") + 1000);
    // This key did give a value, but a saturated one; saving 5 would destroy the 5000000000 still
    // in the file, so it is held back just like "money".
    store.set_int("big", 5);
    store.set_int("GameplayType", 0);
    // False although "GameplayType" does get written: two of the three changes stay pending, and
    // none that could be written is left.
    EXPECT_FALSE(store.save());
    EXPECT_EQ(store.writable_changes(), 0u);
    EXPECT_EQ(store.pending_changes(), 2u);
    EXPECT_EQ(store.save_problem(), "the saved value of \"big\" and 1 more cannot be read; it is "
                                    "kept as it is and progress for it is not saved");
    EXPECT_EQ(store.unreadable_keys(), (std::vector<std::string>{"big", "money"}));
    // Reads the file through a second connection, because the store's own getters would not prove
    // what is on disk.
    RawDatabase raw(folder / "prefs.sqlite3");
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'money'"), "ten");
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'big'"), "5000000000");
    EXPECT_EQ(raw.text("SELECT value FROM prefs WHERE key = 'GameplayType'"), "0");
}

} // namespace
} // namespace siren
