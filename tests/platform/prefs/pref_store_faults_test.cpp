// The store when its file fails: write errors injected at the seam between the store and its
// file, a real full disk on a small tmpfs where this machine allows mounting one, stores of a
// newer version, rows that break the table's rules, a setting-aside killed halfway, and the
// commit the engine log makes before it reports anything.

#include "platform/prefs/pref_store.h"
#include "platform/prefs/prefs_system.h"
#include "platform/prefs/raw_database.h"
#include "support/temp_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace siren {
namespace {

namespace fs = std::filesystem;
using testkit::RawDatabase;
using testkit::TempFolder;

// Reads in binary so the bytes can be compared exactly. A file that cannot be opened gives an
// empty string, the same as an empty file, so tests check existence separately where that matters.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Keyed by bare file name, so comparing two snapshots catches a file that was added, removed or
// renamed as well as one whose bytes changed.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = read_bytes(e.path());
    return files;
}

// Asks the file through a connection of its own, so it sees what the store has committed and not
// what it still holds in memory. The key is pasted into the SQL as it is and must not contain a
// single quote.
std::string stored(const fs::path& db, const std::string& key) {
    RawDatabase raw(db);
    return raw.text("SELECT value FROM prefs WHERE key = '" + key + "'");
}

// A switchable fault: while `code` is set, the chosen step fails with it.
struct Fault {
    PrefFileStep step = PrefFileStep::Commit;
    int code = SQLITE_OK;
    int remaining = -1; ///< failures left; -1: for as long as code is set
    // Counts the failures handed out, not the calls: a step that passes leaves it alone.
    int asked = 0;

    // The returned function keeps a pointer to this Fault, so a test can switch `code` while the
    // store is open and the next step sees it. The Fault must therefore outlive the store and stay
    // where it is.
    std::function<int(PrefFileStep)> hook() {
        return [this](PrefFileStep s) {
            // With remaining = 1 the first matching step fails and takes it to 0, after which this
            // test lets every later step through. At -1 it is never counted down, so the failures
            // last until `code` is cleared.
            if (s != step || code == SQLITE_OK || remaining == 0) return SQLITE_OK;
            ++asked;
            if (remaining > 0) --remaining;
            return code;
        };
    }
};

// Fails commits through the hook, then clears the fault. The changes must stay pending in memory
// while the file keeps its last committed state, and one later commit must bring them all over.
TEST(PrefStoreFaults, FullDiskKeepsEveryChangeAndWritesThemOnceThereIsRoom) {
    TempFolder folder;
    Fault full;
    PrefStoreSettings settings;
    settings.fault = full.hook();
    // No pause between tries, so each commit_if_dirty() in the loop below can go to the file again
    // at once instead of waiting out an interval.
    settings.retry_interval_seconds = 0.0f;
    Log log;
    PrefStore store = PrefStore::open(folder.path(), log, settings);
    store.set_int("money", 5000);
    ASSERT_TRUE(store.save());
    EXPECT_TRUE(store.save_problem().empty());

    full.code = SQLITE_FULL;
    // Each round overwrites the same money key and adds one new level key, which is what separates
    // counting keys from counting writes below.
    for (int i = 0; i < 5; ++i) {
        store.set_int("money", 6000 + i);
        store.set_int("0_level_locked_" + std::to_string(i + 1), 1);
        EXPECT_FALSE(store.commit_if_dirty());
    }
    EXPECT_EQ(store.save_problem(), "the disk is full");
    // Ten set_int calls but six keys: money once, however often it changed, plus 0_level_locked_1
    // to 0_level_locked_5.
    EXPECT_EQ(store.pending_changes(), 6u);
    EXPECT_EQ(stored(store.path(), "money"), "5000");

    full.code = SQLITE_OK; // room again
    EXPECT_TRUE(store.commit_now());
    EXPECT_TRUE(store.save_problem().empty());
    // The last of the five values, 6000 + 4; the ones in between never reach the file.
    EXPECT_EQ(stored(store.path(), "money"), "6004");
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(stored(store.path(), "0_level_locked_" + std::to_string(i)), "1");
}

// The same promise as with the injected fault, but with the error coming from the file system
// itself. Mounting usually needs privileges, so the test skips itself where the mount is refused.
TEST(PrefStoreFaults, RealFullDiskOnASmallTmpfs) {
    TempFolder folder;
    if (::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (the injected full disk above still runs)";
    // Declared after the folder and so destroyed before it: the tmpfs is gone when the folder is
    // cleaned up, also when an ASSERT leaves the test early. MNT_DETACH lets the unmount go
    // through even if something still holds a file open.
    struct Unmount {
        const fs::path& p;
        ~Unmount() { ::umount2(p.c_str(), MNT_DETACH); }
    } unmount{folder.path()};
    Log log;
    PrefStoreSettings settings;
    settings.retry_interval_seconds = 0.0f;
    {
        // Opened and saved before the disk is filled, so the store already has its file and only
        // the later commit meets the lack of room.
        PrefStore store = PrefStore::open(folder.path(), log, settings);
        ASSERT_TRUE(store.is_persistent());
        store.set_int("money", 1);
        ASSERT_TRUE(store.save());
        {
            std::ofstream filler(folder / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            // Writes 4 KiB blocks until the stream reports a failure, which is how the test finds
            // the end of the 1 MiB disk. The filler is closed at the end of this block, before the
            // store tries to commit.
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
        // 100 values of 1500 bytes make 150,000 bytes, so the commit needs real new space and
        // cannot squeeze into what is left over.
        const std::string big(1500, 'c');
        for (int i = 0; i < 100; ++i)
            store.set_string("car_color_" + std::to_string(i), big);
        store.set_int("money", 2);
        EXPECT_FALSE(store.commit_if_dirty());
        EXPECT_EQ(store.save_problem(), "the disk is full");
        // Frees the room while the same store is still open; the commit that follows has to write
        // the changes kept from the failed one.
        fs::remove(folder / "filler");
        EXPECT_TRUE(store.commit_if_dirty());
        EXPECT_TRUE(store.save_problem().empty());
    }
    // The first store is closed by now, so these values can only come from the file. Key 99 is the
    // last one set in the loop, and its length shows that it was not cut short.
    PrefStore reopened = PrefStore::open(folder.path(), log);
    EXPECT_EQ(reopened.get_int("money"), 2);
    EXPECT_EQ(reopened.get_string("car_color_99").size(), 1500u);
}

// The fault has one failure to give: the first open fails, the second succeeds, and the store must
// end up as if nothing had happened, apart from the log line.
TEST(PrefStoreFaults, OneIoErrorWhileCreatingIsRetried) {
    TempFolder folder;
    Fault once{PrefFileStep::Open, SQLITE_IOERR, 1};
    PrefStoreSettings settings;
    settings.fault = once.hook();
    settings.open_retry_delay_ms = 1;
    Log log;
    PrefStore store = PrefStore::open(folder.path(), log, settings);
    EXPECT_EQ(store.status(), PrefOpenStatus::Created);
    EXPECT_TRUE(store.save_problem().empty());
    EXPECT_TRUE(log.contains("opened at attempt 2"));
}

// Here the open fails for as long as `code` is set. The store must still take values, and once the
// file can be reached it must create it and write what was set in the meantime.
TEST(PrefStoreFaults, StoreThatCannotBeCreatedRunsInMemoryAndCatchesUpLater) {
    TempFolder folder;
    Fault broken{PrefFileStep::Open, SQLITE_IOERR};
    PrefStoreSettings settings;
    settings.fault = broken.hook();
    settings.open_retry_delay_ms = 1;
    settings.retry_interval_seconds = 0.0f;
    Log log;
    PrefStore store = PrefStore::open(folder.path(), log, settings);
    EXPECT_EQ(store.status(), PrefOpenStatus::Unavailable);
    EXPECT_EQ(broken.asked, 3) << "three tries before giving up";
    EXPECT_EQ(store.save_problem(), "the disk reported an error");
    store.set_int("money", 6000);
    store.set_int("FirstRun", 4);
    EXPECT_FALSE(store.commit_if_dirty()); // tries again, still failing
    // More than the three failures of the first open, so the failed commit did go back to the
    // file.
    EXPECT_GT(broken.asked, 3);

    broken.code = SQLITE_OK;
    EXPECT_TRUE(store.commit_if_dirty());
    // The same store object goes from Unavailable to Created; nobody has to open it again.
    EXPECT_EQ(store.status(), PrefOpenStatus::Created);
    EXPECT_TRUE(store.save_problem().empty());
    EXPECT_EQ(stored(store.path(), "money"), "6000");
    EXPECT_EQ(stored(store.path(), "FirstRun"), "4");
}

TEST(PrefStoreFaults, CatchingUpFromTheEngineLogOpensTheFileOnce) {
    // Reaching the file again logs, and the engine log commits before each line: that commit
    // must not open the file a second time.
    TempFolder folder;
    Engine engine;
    Fault broken{PrefFileStep::Open, SQLITE_IOERR};
    PrefStoreSettings settings;
    settings.fault = broken.hook();
    settings.open_retry_delay_ms = 1;
    settings.retry_interval_seconds = 0.0f;
    int opens = 0;
    // Counts every attempt to open, including those that succeed, which Fault::asked leaves out.
    // The inner hook is copied into the lambda but still points at `broken`, so clearing its code
    // works here too.
    settings.fault = [&, inner = broken.hook()](PrefFileStep s) {
        if (s == PrefFileStep::Open) ++opens;
        return inner(s);
    };
    PrefStore store = PrefStore::open(folder.path(), engine.log(), settings);
    attach_prefs(engine, store);
    ASSERT_EQ(store.status(), PrefOpenStatus::Unavailable);
    store.set_int("money", 6000);
    broken.code = SQLITE_OK;
    // Forgets the failed attempts made by PrefStore::open, so that only those during the frame
    // below are counted.
    opens = 0;
    // One frame is enough: the attached store commits its pending money during the step and
    // reaches the file on the way.
    engine.step(1.0f / 60.0f);
    EXPECT_EQ(store.status(), PrefOpenStatus::Created);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(stored(store.path(), "money"), "6000");
    // Detached while both are alive. The store is declared after the engine and is destroyed
    // first, so the engine must not keep using it.
    detach_prefs(engine);
}

// Writes a value with the current version, raises the version number by hand, then checks that the
// store reads the value and leaves the folder byte for byte as it was.
TEST(PrefStoreFaults, NewerStoreIsReadAndNeverWritten) {
    TempFolder folder;
    {
        Log log;
        PrefStore store = PrefStore::open(folder.path(), log);
        store.set_int("money", 777);
    }
    {
        RawDatabase raw(folder / "prefs.sqlite3");
        ASSERT_EQ(raw.exec("PRAGMA user_version = 2;"), SQLITE_OK);
    }
    // Taken once both connections are closed, so their own closing work on the files is not
    // mistaken for a change by the store under test.
    const auto before = snapshot(folder.path());
    Log log;
    {
        // The inner scope makes the store close before the second snapshot, so a write on closing
        // would be caught as well.
        PrefStore store = PrefStore::open(folder.path(), log);
        EXPECT_EQ(store.status(), PrefOpenStatus::ReadOnly);
        EXPECT_EQ(store.get_int("money"), 777) << "the player's values are there to play with";
        EXPECT_EQ(store.save_problem(), "the saved game comes from a newer version of the game");
        store.set_int("money", 1777);
        EXPECT_FALSE(store.save());
    }
    EXPECT_TRUE(log.contains("written by a newer version of the game (store version 2"));
    EXPECT_EQ(snapshot(folder.path()), before) << "nothing set aside, nothing written";
}

TEST(PrefStoreFaults, RowBreakingATableRuleIsSkippedAndTheRestLoads) {
    TempFolder folder;
    {
        Log log;
        PrefStore store = PrefStore::open(folder.path(), log);
        store.set_int("money", 10);
        store.set_int("GameplayType", 1);
    }
    {
        RawDatabase raw(folder / "prefs.sqlite3");
        ASSERT_EQ(raw.exec("PRAGMA ignore_check_constraints = 1;"
                           "INSERT INTO prefs VALUES('odd_key', 7, 3);"),
                  SQLITE_OK);
    }
    Log log;
    PrefStore store = PrefStore::open(folder.path(), log);
    EXPECT_EQ(store.status(), PrefOpenStatus::Opened) << "one bad row does not set the store aside";
    EXPECT_EQ(store.get_int("money"), 10);
    EXPECT_EQ(store.get_int("GameplayType"), 1);
    EXPECT_FALSE(store.has_key("odd_key"));
    EXPECT_TRUE(log.contains("skipped key \"odd_key\""));
    store.set_int("odd_key", 2); // a row that could not be read is never written over
    EXPECT_FALSE(store.save());
    EXPECT_EQ(stored(store.path(), "odd_key"), "3");
}

// SQLite integers are 64 bits wide and the store's are 32, so a row can hold more than get_int can
// return. Such a value must stop at the nearest limit instead of wrapping round.
TEST(PrefStoreFaults, OutOfRangeMoneyReadsSaturated) {
    TempFolder folder;
    {
        Log log;
        PrefStore store = PrefStore::open(folder.path(), log);
        store.set_int("money", 1);
        store.set_int("debt", 1);
    }
    {
        RawDatabase raw(folder / "prefs.sqlite3");
        // Both lie beyond the limits: 9000000000 is above 2147483647 and -9000000000 is below
        // -2147483648.
        ASSERT_EQ(raw.exec("UPDATE prefs SET value = 9000000000 WHERE key = 'money';"
                           "UPDATE prefs SET value = -9000000000 WHERE key = 'debt';"),
                  SQLITE_OK);
    }
    Log log;
    PrefStore store = PrefStore::open(folder.path(), log);
    EXPECT_EQ(store.get_int("money"), INT32_MAX);
    EXPECT_EQ(store.get_int("debt"), INT32_MIN);
    EXPECT_TRUE(log.contains(
        "key \"money\" holds 9000000000, outside the 32-bit range: read as 2147483647"));
    EXPECT_EQ(store.pending_changes(), 0u) << "reading does not rewrite the row";
}

// A damaged store with a -wal and a -shm is set aside by three renames; a child process is
// killed (_exit) just before each. Whatever the step, after the next open the whole original
// set (main file and -wal, byte for byte) sits beside a fresh store.
class InterruptedSetAside : public ::testing::TestWithParam<int> {};

// The child does the set-aside and dies at the chosen rename; the parent then opens the same
// folder and must find one complete set, whatever the child left behind.
TEST_P(InterruptedSetAside, LeavesTheWholeSetInPlaceOrBeside) {
    TempFolder folder;
    const fs::path db = folder / "prefs.sqlite3";
    {
        // Keeps the -wal on disk after closing, so there is a companion file that could be lost.
        RawDatabase other(db, /*keep_wal=*/true);
        ASSERT_EQ(
            other.exec("PRAGMA journal_mode = WAL; CREATE TABLE scores(name TEXT, points INTEGER);"
                       "INSERT INTO scores VALUES('ann', 3);"),
            SQLITE_OK);
    }
    ASSERT_TRUE(fs::exists(db.string() + "-wal"));
    // Both files are read before the child runs and serve as the reference for the final
    // comparison.
    const std::string main_bytes = read_bytes(db);
    const std::string wal_bytes = read_bytes(db.string() + "-wal");

    const int kill_before = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int renames = 0;
        PrefStoreSettings settings;
        settings.fault = [&](PrefFileStep s) {
            // The hook runs before each rename. With kill_before = 2 the first rename is done and
            // the process ends before the second. _exit skips destructors and buffered output, so
            // nothing gets tidied up on the way out.
            if (s == PrefFileStep::SetAside && ++renames == kill_before) ::_exit(0);
            return SQLITE_OK;
        };
        Log log;
        PrefStore store = PrefStore::open(folder.path(), log, settings);
        ::_exit(store.status() == PrefOpenStatus::Replaced ? 10 : 11);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Values 1 to 3 end in the hook with code 0. With 4 the third rename is the last, the hook
    // never fires, and the child reports a finished replacement with 10.
    ASSERT_EQ(WEXITSTATUS(status), kill_before <= 3 ? 0 : 10);

    Log log;
    PrefStore store = PrefStore::open(folder.path(), log);
    // Only Unavailable is ruled out; the exact status is left open for the different points of
    // interruption.
    EXPECT_NE(store.status(), PrefOpenStatus::Unavailable);
    std::vector<fs::path> moved;
    for (const auto& e : fs::directory_iterator(folder.path())) {
        const std::string name = e.path().filename().string();
        // Picks out the main file of each moved set by leaving out its companions.
        if (name.find(".corrupt-") != std::string::npos && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            moved.push_back(e.path());
    }
    // More than one would mean that the second open split the set or began another beside the
    // unfinished one.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_TRUE(read_bytes(moved[0]) == main_bytes);
    EXPECT_TRUE(read_bytes(moved[0].string() + "-wal") == wal_bytes)
        << "the -wal data of the moved store is kept";
    // Opened only after the byte comparisons, since opening a database can itself change its -wal.
    // Reading the row shows that the moved files still work together.
    RawDatabase kept(moved[0]);
    EXPECT_EQ(kept.text("SELECT name FROM scores"), "ann");
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedSetAside, ::testing::Values(1, 2, 3, 4),
                         [](const auto& step) {
                             return "KilledBeforeRename" + std::to_string(step.param);
                         });

// A handler that writes, logs, then writes again (a gift: its mark, the link it opens, the
// money) is one change: no commit holds the mark without the money, and the line reaches the
// log's sinks only once both are durable, after the frame's commit.
TEST(CommitBeforeReport, ALineWaitsForTheWholeChangeInsteadOfSplittingIt) {
    TempFolder folder;
    Engine engine;
    Log log;
    PrefStore store = PrefStore::open(folder.path(), log);
    attach_prefs(engine, store);
    std::vector<std::string> seen; // what a sink saw, with the stored money and mark at the time
    engine.log().add_sink([&](LogLevel, std::string_view text) {
        seen.push_back(std::string(text) + " | money " + stored(store.path(), "money") + ", gift " +
                       stored(store.path(), "gift_1"));
    });
    engine.log().info("before any change"); // nothing pending: out at once
    store.set_int("gift_1", 1);
    engine.log().info("Opening https://example.com/page");
    EXPECT_EQ(stored(store.path(), "gift_1"), "") << "a log line committed half a change";
    store.set_int("money", 6000);
    EXPECT_TRUE(engine.log().has_line("Opening https://example.com/page"))
        << "the history has the line at once";
    ASSERT_EQ(seen.size(), 1u) << "a sink saw the line before the change was durable";
    engine.step(1.0f / 60.0f);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "before any change | money , gift ");
    EXPECT_EQ(seen[1], "Opening https://example.com/page | money 6000, gift 1");

    // A commit made between frames (code that reports another way) lets the held lines out at
    // the next line, in order.
    store.set_int("money", 7000);
    engine.log().info("held");
    EXPECT_TRUE(store.commit_now());
    engine.log().info("after the commit");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2], "held | money 7000, gift 1");
    EXPECT_EQ(seen[3], "after the commit | money 7000, gift 1");

    // Lines held at detach go out after the last commit.
    store.set_int("money", 8000);
    engine.log().info("at the end");
    detach_prefs(engine);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[4], "at the end | money 8000, gift 1");
}

// A store that cannot save keeps lines back only until the end of their frame: nothing is
// held for ever.
TEST(CommitBeforeReport, AFailingStoreLetsTheLinesOutAtTheEndOfTheFrame) {
    TempFolder folder;
    Engine engine;
    Fault broken{PrefFileStep::Commit, SQLITE_FULL};
    PrefStoreSettings settings;
    settings.fault = broken.hook();
    PrefStore store = PrefStore::open(folder.path(), engine.log(), settings);
    attach_prefs(engine, store);
    int lines = 0;
    engine.log().add_sink([&](LogLevel, std::string_view text) {
        if (text == "Level 1 finished") ++lines;
    });
    store.set_int("money", 6000);
    engine.log().info("Level 1 finished");
    EXPECT_EQ(lines, 0);
    engine.step(1.0f / 60.0f);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(store.save_problem(), "the disk is full");
    detach_prefs(engine);
}

} // namespace
} // namespace siren
