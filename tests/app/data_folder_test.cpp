// The data folder as the executable sees it: one copy of the game per folder, prefs dump that
// changes nothing, folders that cannot be written, a full disk.

#include "app/game_process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>

namespace siren {
namespace {

namespace fs = std::filesystem;
using testkit::GameProcess;
using testkit::run_game;

// A folder for one test. The process id in its name keeps test programs that run at the same time
// apart.
struct TempDir {
    fs::path path;
    explicit TempDir(const std::string& tag) {
        path =
            fs::temp_directory_path() / ("siren-folder-" + tag + "-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // The unmount has to come first, since files on a read-only mount cannot be deleted. Where
    // nothing is mounted it simply fails and the result is ignored.
    ~TempDir() {
        ::umount2(path.c_str(), MNT_DETACH); // when a test mounted something here
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A file that cannot be opened gives an empty string, so a caller may poll for one that does not
// exist yet.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file of a folder and its subfolders (replays/) with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] =
            e.is_directory() ? std::string("<folder>") : read_bytes(e.path());
    return files;
}

int exec_sql(const fs::path& db_path, const std::string& sql, bool keep_wal = false) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Closing the last connection normally moves the WAL into the database and deletes it. This
    // setting leaves the file in place, so a test can see whether the game disturbs it.
    if (keep_wal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

// The fixed seed makes the runs repeatable, which the exact money amounts in the tests depend on.
std::vector<std::string> autoplay(const fs::path& dir) {
    return {"--headless", "--autoplay", "--seed", "1", "--data-dir", dir.string()};
}

bool contains_line(const std::vector<std::string>& lines, const std::string& fragment) {
    for (const auto& l : lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

TEST(DataFolder, SecondCopyNamesTheHolderAndChangesNothing) {
    TempDir dir("two");
    ASSERT_EQ(run_game(autoplay(dir.path)), 0);
    // The first copy idles in the menu for a long game time.
    GameProcess holder({"--headless", "--seconds", "100000", "--data-dir", dir.path.string()});
    ASSERT_TRUE(holder.started());
    const fs::path lock = dir.path / "siren-stunts.lock";
    const std::string pid_line = std::to_string(holder.pid()) + "\n";
    for (int i = 0; i < 400 && read_bytes(lock) != pid_line; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(read_bytes(lock), pid_line);
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // past its start-up writes
    ::kill(holder.pid(), SIGSTOP); // frozen, it keeps its lock and writes nothing meanwhile
    const auto frozen = snapshot(dir.path);

    const fs::path err =
        dir.path.parent_path() / ("siren-second-" + std::to_string(::getpid()) + ".txt");
    std::vector<std::string> out;
    EXPECT_EQ(run_game(autoplay(dir.path), &out, err.string()), 3);
    const std::string message = read_bytes(err);
    fs::remove(err);
    EXPECT_NE(message.find("in use by another copy of the game (process " +
                           std::to_string(holder.pid()) + ")"),
              std::string::npos)
        << message;
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(snapshot(dir.path) == frozen) << "the second copy touched the folder";
    ::kill(holder.pid(), SIGKILL);
    EXPECT_EQ(holder.exit_code(), -SIGKILL);

    // The lock died with its holder: the folder is free again.
    std::vector<std::string> third;
    EXPECT_EQ(run_game(autoplay(dir.path), &third), 0);
    EXPECT_TRUE(contains_line(third, "money 7000")) << "both finishes are kept";
}

TEST(DataFolder, AFirstRunWritesTheCommentedSettingsAndNeverOverAnEditedOne) {
    TempDir dir("first-settings");
    const std::vector<std::string> run = {"--headless", "--seconds", "1", "--data-dir",
                                          dir.path.string()};
    ASSERT_EQ(run_game(run), 0);
    const std::string written = read_bytes(dir.path / "settings.ini");
    EXPECT_TRUE(written.starts_with("# Siren Stunts settings.")) << written;
    EXPECT_NE(written.find("\n[ads]\n"), std::string::npos);
    const std::string log = read_bytes(dir.path / "siren-stunts.log");
    EXPECT_NE(log.find("settings.ini written with every default"), std::string::npos) << log;
    EXPECT_EQ(log.find("settings.ini line"), std::string::npos) << "it parses as written:\n" << log;

    const std::string edited = "[ads]\nfill_rate = 0.5   # mine\n";
    std::ofstream(dir.path / "settings.ini") << edited;
    ASSERT_EQ(run_game(run), 0);
    EXPECT_EQ(read_bytes(dir.path / "settings.ini"), edited);
}

// Without --data-dir: settings in the config folder (an old data folder's file moved there
// once, with a log line), the log in the state folder, the saved state in the data folder.
TEST(DataFolder, TheDesktopsFoldersAndTheMoveOfAnOldSettingsFile) {
    TempDir root("xdg");
    const fs::path data = root.path / "data" / "siren-stunts";
    fs::create_directories(data);
    const std::string mine = "[ads]\nfill_rate = 0.5\n";
    std::ofstream(data / "settings.ini") << mine;
    ::setenv("XDG_DATA_HOME", (root.path / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root.path / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (root.path / "state").c_str(), 1);
    const int code = run_game({"--headless", "--seconds", "1"});
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_STATE_HOME");
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(data / "settings.ini"));
    EXPECT_EQ(read_bytes(root.path / "config" / "siren-stunts" / "settings.ini"), mine);
    const std::string log = read_bytes(root.path / "state" / "siren-stunts" / "siren-stunts.log");
    EXPECT_NE(log.find("settings.ini moved from " + (data / "settings.ini").string()),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(data / "prefs.sqlite3"));
    EXPECT_FALSE(fs::exists(data / "siren-stunts.log"));
}

TEST(DataFolder, PrefsDumpOnAForeignStoreChangesNothing) {
    TempDir dir("dump");
    const fs::path db = dir.path / "prefs.sqlite3";
    ASSERT_EQ(exec_sql(db,
                       "PRAGMA journal_mode = WAL; CREATE TABLE scores(name TEXT, points INTEGER);"
                       "INSERT INTO scores VALUES('ann', 3);",
                       /*keep_wal=*/true),
              SQLITE_OK);
    const auto before = snapshot(dir.path);
    const fs::path err =
        dir.path.parent_path() / ("siren-dump-" + std::to_string(::getpid()) + ".txt");
    std::vector<std::string> out;
    EXPECT_EQ(run_game({"prefs", "dump", "--data-dir", dir.path.string()}, &out, err.string()), 1);
    EXPECT_NE(read_bytes(err).find("not a preference store of this game"), std::string::npos)
        << read_bytes(err);
    fs::remove(err);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(snapshot(dir.path) == before);
}

TEST(DataFolder, PrefsDumpReadsAStoreWithoutWritingBesideIt) {
    TempDir dir("dump-ours");
    ASSERT_EQ(run_game(autoplay(dir.path)), 0);
    const auto before = snapshot(dir.path);
    std::vector<std::string> out;
    ASSERT_EQ(run_game({"prefs", "dump", "--data-dir", dir.path.string()}, &out), 0);
    EXPECT_TRUE(contains_line(out, "money\tint\t6000"));
    EXPECT_TRUE(snapshot(dir.path) == before);
    // And on a folder without a saved game: an error, and no store is created.
    TempDir empty("dump-none");
    EXPECT_EQ(run_game({"prefs", "dump", "--data-dir", empty.path.string()}), 1);
    EXPECT_TRUE(fs::is_empty(empty.path));
}

std::string dump_of(const fs::path& dir, int* code = nullptr) {
    std::vector<std::string> out;
    const int rc = run_game({"prefs", "dump", "--data-dir", dir.string()}, &out);
    if (code) *code = rc;
    std::string text;
    for (const auto& l : out)
        text += l + "\n";
    return text;
}

// A first run keeps its whole store in the -wal file until the first checkpoint: the dump reads
// it there, while the game runs and right after a kill, changes nothing, and prints what the
// next start loads.
TEST(DataFolder, PrefsDumpReadsAFirstRunFromItsWal) {
    TempDir dir("dump-wal");
    GameProcess game({"--headless", "--seconds", "100000", "--data-dir", dir.path.string()});
    ASSERT_TRUE(game.started());
    const fs::path wal = dir.path / "prefs.sqlite3-wal";
    for (int i = 0; i < 400 && dump_of(dir.path).find("FirstRun\tint\t4") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(wal) && fs::file_size(wal) > 0) << "no first run in the -wal";
    ::kill(game.pid(), SIGSTOP); // frozen mid-run: nothing changes meanwhile
    auto before = snapshot(dir.path);
    int code = -1;
    const std::string running = dump_of(dir.path, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(running.find("FirstRun\tint\t4"), std::string::npos) << running;
    EXPECT_NE(running.find("money\tint\t5000"), std::string::npos) << running;
    EXPECT_TRUE(snapshot(dir.path) == before) << "the dump wrote beside a running game";

    game.kill_now();
    EXPECT_EQ(game.exit_code(), -SIGKILL);
    before = snapshot(dir.path);
    const std::string killed = dump_of(dir.path, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(killed, running);
    EXPECT_TRUE(snapshot(dir.path) == before) << "the dump wrote beside a killed game";
    // The next start loads the same: the store recovered and checkpointed reads the same.
    ASSERT_EQ(exec_sql(dir.path / "prefs.sqlite3", "PRAGMA wal_checkpoint(TRUNCATE);"), SQLITE_OK);
    EXPECT_EQ(dump_of(dir.path), killed);
}

// Money stored as text cannot be read: it is never written over (a finish used to store 1000 in
// its place), the rest of the progress is saved, and the run says progress was not saved.
TEST(DataFolder, AnUnreadableMoneyRowIsKeptAsItIs) {
    TempDir dir("unreadable");
    ASSERT_EQ(run_game(autoplay(dir.path)), 0);
    const fs::path db = dir.path / "prefs.sqlite3";
    ASSERT_EQ(exec_sql(db, "UPDATE prefs SET value = 'lots' WHERE key = 'money';"), SQLITE_OK);
    const fs::path err =
        dir.path.parent_path() / ("siren-unreadable-" + std::to_string(::getpid()) + ".txt");
    std::vector<std::string> out;
    EXPECT_EQ(run_game(autoplay(dir.path), &out, err.string()), 4);
    EXPECT_TRUE(contains_line(out, "Level 1 finished"));
    EXPECT_NE(read_bytes(err).find("progress could not be saved: the saved value of \"money\" "
                                   "cannot be read"),
              std::string::npos)
        << read_bytes(err);
    fs::remove(err);
    const std::string dump = dump_of(dir.path);
    EXPECT_EQ(dump.find("money\t"), std::string::npos) << "money is not read as a number";
    EXPECT_NE(dump.find("session_number\tint\t2"), std::string::npos) << dump;
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT value FROM prefs WHERE key = 'money'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "lots");
    sqlite3_finalize(st);
    sqlite3_close(raw);
}

// Every file the game keeps in its data folder, replaced by a FIFO (which would block an open
// or a read for ever) or by a symbolic link to another file (which a write would follow): the
// game refuses it at once with a clear message and the exit status the README gives, and the
// link's target is never touched.
TEST(DataFolder, AFifoOrALinkInPlaceOfAnyFileIsRefusedAtOnce) {
    struct Case {
        const char* file;
        int code;            // exit status of a headless autoplay
        const char* message; // on standard error
    };
    const Case cases[] = {
        {"prefs.sqlite3", 4, "progress could not be saved: the saved game is not a regular file"},
        {"prefs.sqlite3-wal", 4,
         "progress could not be saved: the saved game is not a regular file"},
        {"prefs.sqlite3-shm", 4,
         "progress could not be saved: the saved game is not a regular file"},
        {"siren-stunts.log", 0, "No log file: "},
        {"social-events.jsonl", 0, "Social events: cannot write "},
        {"siren-stunts.lock", 1, "siren-stunts.lock"},
    };
    for (const Case& c : cases)
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (fifo ? " as a FIFO" : " as a link"));
            TempDir dir(std::string("odd-") + (fifo ? "fifo" : "link"));
            const fs::path data = dir.path / "data";
            fs::create_directories(data);
            const fs::path target = dir.path / "target.txt";
            std::ofstream(target) << "keep me\n";
            if (fifo)
                ASSERT_EQ(::mkfifo((data / c.file).c_str(), 0600), 0);
            else
                fs::create_symlink(target, data / c.file);
            const fs::path err = dir.path / "err.txt";
            const auto start = std::chrono::steady_clock::now();
            GameProcess game(autoplay(data), err.string());
            ASSERT_TRUE(game.started());
            const auto deadline = start + std::chrono::seconds(60);
            while (game.next_line(deadline)) {
            }
            if (game.timed_out()) ADD_FAILURE() << "the game hung";
            game.kill_now();
            EXPECT_EQ(game.exit_code(), c.code) << read_bytes(err);
            EXPECT_NE(read_bytes(err).find(c.message), std::string::npos) << read_bytes(err);
            EXPECT_EQ(read_bytes(target), "keep me\n") << "the link was followed";
            EXPECT_TRUE(fifo ? fs::is_fifo(fs::symlink_status(data / c.file))
                             : fs::is_symlink(fs::symlink_status(data / c.file)))
                << "the odd file was moved";
            if (std::string(c.file).rfind("prefs", 0) == 0) {
                // prefs dump refuses it too, at once.
                int code = -1;
                const std::string out = dump_of(data, &code);
                EXPECT_EQ(code, 1);
                EXPECT_TRUE(out.empty());
            }
        }
}

// A small tmpfs over `dir`, when this machine lets the test mount one (root, not in a container
// that forbids it).
bool mount_tmpfs(const fs::path& dir, const std::string& options) {
    // False means the mount was refused, and the calling test then skips itself.
    return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

TEST(DataFolder, ReadOnlyFolderPlaysTheSavedGameAndExitsWithNotSaved) {
    TempDir dir("ro");
    if (!mount_tmpfs(dir.path, "size=4m")) GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_EQ(run_game(autoplay(dir.path)), 0);
    ASSERT_EQ(::mount(nullptr, dir.path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const auto before = snapshot(dir.path);
    const fs::path err =
        dir.path.parent_path() / ("siren-ro-" + std::to_string(::getpid()) + ".txt");
    std::vector<std::string> out;
    EXPECT_EQ(run_game(autoplay(dir.path), &out, err.string()), 4);
    EXPECT_TRUE(contains_line(out, "Menu: money 6000"))
        << "the saved game was read, not an empty profile";
    EXPECT_TRUE(contains_line(out, "Level 1 finished"));
    EXPECT_NE(
        read_bytes(err).find("progress could not be saved: the data folder cannot be written"),
        std::string::npos)
        << read_bytes(err);
    fs::remove(err);
    // --seconds and --script say so too.
    EXPECT_EQ(run_game({"--headless", "--seconds", "5", "--data-dir", dir.path.string()}), 4);
    const fs::path script =
        dir.path.parent_path() / ("siren-ro-" + std::to_string(::getpid()) + ".siren");
    std::ofstream(script) << "wait 4\nexpect-scene DemoGlobalMap\n";
    EXPECT_EQ(
        run_game({"--headless", "--script", script.string(), "--data-dir", dir.path.string()}), 4);
    fs::remove(script);
    EXPECT_TRUE(snapshot(dir.path) == before);
}

TEST(DataFolder, AScriptThatIsAFifoIsRefusedAtOnce) {
    TempDir dir("fifo");
    const fs::path fifo = dir.path / "script.siren";
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // A game that simply opened the script would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path err = dir.path / "err.txt";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_game({"--headless", "--script", fifo.string(), "--data-dir",
                        (dir.path / "data").string()},
                       nullptr, err.string()),
              2);
    // A generous bound that only has to tell a refusal from a hang.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_NE(read_bytes(err).find("not a regular file"), std::string::npos) << read_bytes(err);
}

TEST(DataFolder, FullDiskExitsWithNotSaved) {
    TempDir dir("full");
    if (!mount_tmpfs(dir.path, "size=512k")) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The first run saves its 6000 while there is still room.
    ASSERT_EQ(run_game(autoplay(dir.path)), 0);
    {
        // Fill what is left of the disk.
        std::ofstream filler(dir.path / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // The condition is the stream itself, so the loop ends at the first write that fails.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }
    const fs::path err =
        dir.path.parent_path() / ("siren-full-" + std::to_string(::getpid()) + ".txt");
    std::vector<std::string> out;
    EXPECT_EQ(run_game(autoplay(dir.path), &out, err.string()), 4);
    EXPECT_NE(read_bytes(err).find("progress could not be saved: the disk is full"),
              std::string::npos)
        << read_bytes(err);
    fs::remove(err);
    // Nothing was damaged: with room again the store opens with the first run's progress.
    fs::remove(dir.path / "filler");
    // Emptied so that the check below reads the dump alone and not the lines of the failed run.
    out.clear();
    ASSERT_EQ(run_game({"prefs", "dump", "--data-dir", dir.path.string()}, &out), 0);
    // Still 6000 and not 7000: the run on the full disk added nothing and left the earlier save
    // readable.
    EXPECT_TRUE(contains_line(out, "money\tint\t6000"));
}

} // namespace
} // namespace siren
