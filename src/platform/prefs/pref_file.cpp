#include "platform/prefs/pref_file.h"

#include "platform/core/file_write.h"
#include "platform/prefs/pref_store.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#ifdef __EMSCRIPTEN__
// tools/web/siren_web.js: copies the data folder to IndexedDB.
extern "C" void siren_web_persist();
#endif

namespace siren {

namespace fs = std::filesystem;

namespace {

// Every statement below is fixed text: keys and values only ever reach SQLite as bound parameters.
constexpr const char* kLoadSql = "SELECT key, type, value FROM prefs";
constexpr const char* kUpsertSql =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";

std::string create_schema_sql() {
    return "BEGIN IMMEDIATE;"
           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL,"
           " type INTEGER NOT NULL CHECK(type BETWEEN 0 AND 2),"
           " value ANY) STRICT, WITHOUT ROWID;"
           "PRAGMA application_id = " +
           std::to_string(PrefStore::kApplicationId) +
           ";"
           "PRAGMA user_version = " +
           std::to_string(PrefStore::kSchemaVersion) +
           ";"
           "COMMIT;";
}

// A damaged or foreign file is set aside; any other failure (a lock held by another program, a
// permission problem, a full disk) says nothing about the file's content, so it stays.
bool is_damage_code(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string utc_stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &parts);
    return std::string(buffer, length);
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

bool path_exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

constexpr std::string_view kCompanions[] = {"-wal", "-shm", "-journal"};

// The store and its companions must each be missing or a regular file: a FIFO would block
// SQLite (and the game) for ever, a link would send its writes elsewhere.
bool store_files_regular(const fs::path& path, std::string& error) {
    if (!missing_or_regular(path, error)) return false;
    for (const std::string_view suffix : kCompanions)
        if (!missing_or_regular(with_suffix(path, suffix), error)) return false;
    return true;
}

#ifdef __EMSCRIPTEN__
// The browser build keeps the file in the page's memory (copied to IndexedDB after each
// commit), where a WAL's shared-memory index cannot be mapped: a rollback journal instead.
constexpr const char* kJournalPragma = "PRAGMA journal_mode = DELETE";
constexpr std::string_view kJournalMode = "delete";
#else
constexpr const char* kJournalPragma = "PRAGMA journal_mode = WAL";
constexpr std::string_view kJournalMode = "wal";
#endif

class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }

    int prepare(sqlite3* db, const char* sql) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    }
    sqlite3_stmt* get() const { return m_stmt; }
    sqlite3_stmt* release() { return std::exchange(m_stmt, nullptr); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

int query_int(sqlite3* db, const char* sql, std::int64_t& out) {
    Statement statement;
    int rc = statement.prepare(db, sql);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(statement.get(), 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

// Every row of a one-column query, as text.
int query_lines(sqlite3* db, const char* sql, std::vector<std::string>& out) {
    Statement statement;
    int rc = statement.prepare(db, sql);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement.get(), 0);
        const int length = sqlite3_column_bytes(statement.get(), 0);
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                         text ? static_cast<std::size_t>(length) : 0);
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (db && (sqlite3_extended_errcode(db) & 0xff) != (rc & 0xff)) text = sqlite3_errstr(rc);
    text += " [SQLite code " + std::to_string(rc) + "]";
    return text;
}

// An integrity-check line about one row breaking a column rule, which the loader skips, rather
// than about the file's structure.
bool is_row_finding(std::string_view line) {
    return line.rfind("CHECK constraint failed in prefs", 0) == 0 ||
           line.rfind("NULL value in prefs.", 0) == 0 ||
           (line.rfind("non-", 0) == 0 && line.find(" value in prefs.") != std::string_view::npos);
}

enum class Verdict { Ok, Damaged, Newer, Unavailable };

struct Outcome {
    Verdict verdict = Verdict::Ok;
    std::string reason;
    int code = SQLITE_OK;
    bool created = false;
    bool rows_read = false;
};

Outcome fail(sqlite3* db, int rc, std::string_view what) {
    Outcome o;
    o.verdict = is_damage_code(rc) ? Verdict::Damaged : Verdict::Unavailable;
    o.reason = std::string(what) + ": " + describe(db, rc);
    o.code = rc;
    return o;
}

// Reads every row; a row whose value does not fit its type is skipped with a warning naming its
// key, an integer outside 32 bits is saturated with a warning. Both keys go to `unreadable`
// (when given): their stored bytes are not what the game holds, so they must never be written.
Outcome load_rows(sqlite3* db, const fs::path& path, Log& log, std::vector<PrefEntry>& rows,
                  std::vector<std::string>* unreadable = nullptr) {
    Statement statement;
    int rc = statement.prepare(db, kLoadSql);
    // The header says the file is ours: a missing table or column means it is damaged.
    if ((rc & 0xff) == SQLITE_ERROR) {
        Outcome o = fail(db, rc, "the preference table is missing or has the wrong shape");
        o.verdict = Verdict::Damaged;
        return o;
    }
    if (rc != SQLITE_OK) return fail(db, rc, "cannot read the preference table");

    sqlite3_stmt* st = statement.get();
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (sqlite3_column_type(st, 0) != SQLITE_TEXT) continue; // STRICT makes this impossible
        const auto* key_text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto key_length = static_cast<std::size_t>(sqlite3_column_bytes(st, 0));
        std::string key(key_text ? key_text : "", key_text ? key_length : 0);
        const std::int64_t type = sqlite3_column_int64(st, 1);
        const int storage = sqlite3_column_type(st, 2);

        std::optional<PrefValue> value;
        if (type == 0 && storage == SQLITE_INTEGER) {
            const std::int64_t v = sqlite3_column_int64(st, 2);
            constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
            constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
            const std::int64_t clamped = std::clamp(v, lo, hi);
            if (clamped != v) {
                log.warning("Preference store " + path.string() + ": key \"" + escaped(key) +
                            "\" holds " + std::to_string(v) +
                            ", outside the 32-bit range: read as " + std::to_string(clamped) +
                            ", and never written this run");
                if (unreadable) unreadable->push_back(key);
            }
            value = PrefValue(std::in_place_index<0>, static_cast<std::int32_t>(clamped));
        } else if (type == 1 && storage == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, 2);
            if (!std::isfinite(v) ||
                std::fabs(v) <= static_cast<double>(std::numeric_limits<float>::max()))
                value = PrefValue(std::in_place_index<1>, static_cast<float>(v));
        } else if (type == 1 && storage == SQLITE_NULL) {
            // SQLite stores a NaN as NULL.
            value = PrefValue(std::in_place_index<1>, std::numeric_limits<float>::quiet_NaN());
        } else if (type == 2 && storage == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            const auto length = static_cast<std::size_t>(sqlite3_column_bytes(st, 2));
            value =
                PrefValue(std::in_place_index<2>, text ? std::string(text, length) : std::string());
        }
        if (!value) {
            log.warning("Preference store " + path.string() + ": skipped key \"" + escaped(key) +
                        "\", its stored value does not match its type; it is kept as it is and "
                        "never written this run");
            if (unreadable) unreadable->push_back(std::move(key));
            continue;
        }
        rows.push_back({std::move(key), std::move(*value)});
    }
    if (rc != SQLITE_DONE) return fail(db, rc, "cannot read the preference table");
    Outcome o;
    o.rows_read = true;
    return o;
}

// A failure reading the header or the schema: a plain SQL error there ("unsupported file
// format", "malformed database schema") is about the file's content, so the file is damaged.
Outcome header_failure(sqlite3* db, int rc, std::string_view what) {
    Outcome o = fail(db, rc, what);
    if ((rc & 0xff) == SQLITE_ERROR) o.verdict = Verdict::Damaged;
    return o;
}

// Reads the header: fresh (an empty file), ours of this schema, newer, or not ours.
Outcome check_header(sqlite3* db, bool& fresh) {
    std::int64_t application_id = 0, version = 0, objects = 0;
    int rc;
    if ((rc = query_int(db, "PRAGMA application_id", application_id)) != SQLITE_OK)
        return header_failure(db, rc, "cannot read the database header");
    if ((rc = query_int(db, "PRAGMA user_version", version)) != SQLITE_OK)
        return header_failure(db, rc, "cannot read the database header");
    if ((rc = query_int(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK)
        return header_failure(db, rc, "cannot read the database schema");
    fresh = application_id == 0 && version == 0 && objects == 0;
    if (fresh) return {};
    if (application_id != PrefStore::kApplicationId)
        return {Verdict::Damaged,
                "not a preference store of this game (application_id " +
                    std::to_string(application_id) + ")",
                SQLITE_NOTADB};
    if (version > PrefStore::kSchemaVersion)
        return {Verdict::Newer,
                "it was written by a newer version of the game (store version " +
                    std::to_string(version) + ", this version reads " +
                    std::to_string(PrefStore::kSchemaVersion) + ")",
                SQLITE_OK};
    if (version != PrefStore::kSchemaVersion)
        return {Verdict::Damaged, "unknown preference store version " + std::to_string(version),
                SQLITE_NOTADB};
    return {};
}

// Moves the database and its journal companions to "<name>.corrupt-<UTC time>[-n]": the
// companions first, the main file last. A kill in between leaves companions beside without their
// main file, which the next open puts back (undo_interrupted_set_aside) before anything else, so
// a stale -wal is never lost nor replayed into a fresh store.
std::optional<fs::path> set_aside(const fs::path& path, const PrefFileSettings& settings,
                                  std::string& error) {
    const std::string base = path.string() + ".corrupt-" + utc_stamp();
    fs::path target = base;
    for (int n = 2;
         path_exists(target) || path_exists(with_suffix(target, "-wal")) ||
         path_exists(with_suffix(target, "-shm")) || path_exists(with_suffix(target, "-journal"));
         ++n)
        target = base + "-" + std::to_string(n);

    std::error_code ec;
    for (const std::string_view suffix : kCompanions) {
        const fs::path companion = with_suffix(path, suffix);
        if (!path_exists(companion)) continue;
        if (settings.fault) settings.fault(PrefFileStep::SetAside);
        fs::rename(companion, with_suffix(target, suffix), ec);
        if (ec) {
            error = "cannot move " + companion.string() + ": " + ec.message();
            return std::nullopt;
        }
    }
    if (settings.fault) settings.fault(PrefFileStep::SetAside);
    fs::rename(path, target, ec);
    if (ec) {
        error = "cannot rename it to " + target.string() + ": " + ec.message();
        return std::nullopt;
    }
    return target;
}

// Companions of a set-aside name whose main file is missing come from a setting-aside that was
// killed halfway: they go back beside the main file, whole and unchanged, and the damage is
// judged again.
void undo_interrupted_set_aside(const fs::path& path, Log& log) {
    const std::string prefix = path.filename().string() + ".corrupt-";
    std::error_code ec;
    std::vector<std::pair<fs::path, std::string_view>> orphans;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        for (const std::string_view suffix : kCompanions) {
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const fs::path main_file =
                entry.path().parent_path() / name.substr(0, name.size() - suffix.size());
            if (!path_exists(main_file)) orphans.emplace_back(entry.path(), suffix);
        }
    }
    for (const auto& [orphan, suffix] : orphans) {
        const fs::path back = with_suffix(path, suffix);
        if (path_exists(back)) {
            log.warning("Preference store: " + orphan.string() +
                        " was left by an interrupted setting-aside, but " + back.string() +
                        " exists: both kept");
            continue;
        }
        fs::rename(orphan, back, ec);
        if (ec)
            log.error("Preference store: cannot put " + orphan.string() + " back: " + ec.message());
        else
            log.warning("Preference store: put " + orphan.string() + " back as " + back.string() +
                        " (a setting-aside was interrupted)");
    }
}

std::string problem_for_code(int rc) {
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "the data folder cannot be written";
    case SQLITE_CANTOPEN:
        return "the saved game cannot be opened or created";
    case SQLITE_IOERR:
        return "the disk reported an error";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "the saved game is in use by another program";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "the saved game is damaged";
    default:
        return sqlite3_errstr(rc);
    }
}

// The reason for the player, looking at the folder too: SQLite reports a full disk or a
// read-only folder in several ways (an I/O error growing the -shm, a file it cannot open).
std::string problem_for(int rc, const fs::path& folder) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL ||
        primary == SQLITE_READONLY) {
        struct statvfs info {};
        if (::statvfs(folder.c_str(), &info) == 0) {
            if (info.f_flag & ST_RDONLY) return "the data folder cannot be written";
            if (info.f_bavail == 0) return "the disk is full";
        }
        if (::access(folder.c_str(), W_OK) != 0) return "the data folder cannot be written";
    }
    return problem_for_code(rc);
}

// The first bytes of a SQLite file and where its header keeps the application id.
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};
constexpr std::size_t kApplicationIdOffset = 68;

std::uint32_t header_field(const char* header, std::size_t offset) {
    const auto byte = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(header[offset + i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

constexpr std::size_t kUserVersionOffset = 60;

// The schema version in the main file's header when the file is a store of ours, else 0.
// Read without SQLite: a store of a newer version is then never opened for writing (which
// would make a -wal and a -shm beside it).
std::int64_t our_header_version(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char header[100] = {};
    in.read(header, sizeof header);
    if (static_cast<std::size_t>(in.gcount()) < sizeof header) return 0;
    if (std::string_view(header, kSqliteMagic.size()) != kSqliteMagic) return 0;
    if (header_field(header, kApplicationIdOffset) !=
        static_cast<std::uint32_t>(PrefStore::kApplicationId))
        return 0;
    return static_cast<std::int32_t>(header_field(header, kUserVersionOffset));
}

// Reads the application id from the file's header without SQLite, so that a file that is not
// ours is never opened (opening one with a WAL would touch its -shm). True when the file is
// empty or starts with a header of ours.
bool header_is_ours(const fs::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    char header[100] = {};
    in.read(header, sizeof header);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) return true;
    if (got < sizeof header || std::string_view(header, kSqliteMagic.size()) != kSqliteMagic) {
        error = "not a preference store of this game (not an SQLite database)";
        return false;
    }
    const std::uint32_t id = header_field(header, kApplicationIdOffset);
    // Until the first checkpoint a new store's header (and everything else) is only in its
    // -wal file: an empty main header with a -wal beside it is read through SQLite, which
    // checks the header the WAL holds.
    if (id == 0 && path_exists(with_suffix(path, "-wal"))) return true;
    if (id != static_cast<std::uint32_t>(PrefStore::kApplicationId)) {
        error = "not a preference store of this game (application_id " +
                std::to_string(static_cast<std::int32_t>(id)) + ")";
        return false;
    }
    return true;
}

// Opens the file read-only: through its WAL when one is there (the game may be running), else
// as an immutable file, so that neither a -wal nor a -shm is created.
int open_read_only(const fs::path& path, sqlite3*& db, bool immutable) {
    const bool has_wal = !immutable && path_exists(with_suffix(path, "-wal"));
    // The path goes into a URI: escape what URIs give a meaning.
    std::string uri = "file:";
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : path.string()) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || b < 0x21 || b >= 0x7f) {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 0xf];
        } else {
            uri += c;
        }
    }
    // readonly_shm: the -shm is opened for reading only, so even its wal-index is never written
    // (SQLite then reads the -wal itself when the index is not usable).
    uri += has_wal ? "?mode=ro&readonly_shm=1" : "?mode=ro&immutable=1";
    return sqlite3_open_v2(uri.c_str(), &db,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                               SQLITE_OPEN_NOFOLLOW,
                           nullptr);
}

} // namespace

struct PrefFile::Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
        sqlite3_finalize(upsert);
        sqlite3_close_v2(db);
    }

    Outcome prepare_upsert() {
        Statement statement;
        const int rc = statement.prepare(db, kUpsertSql);
        if ((rc & 0xff) == SQLITE_ERROR) {
            Outcome o = fail(db, rc, "the preference table has the wrong shape");
            o.verdict = Verdict::Damaged;
            return o;
        }
        if (rc != SQLITE_OK) return fail(db, rc, "cannot prepare the preference writes");
        upsert = statement.release();
        return {};
    }

    Outcome open(const fs::path& path, const PrefFileSettings& settings, Log& log,
                 std::vector<PrefEntry>& rows, std::vector<std::string>& unreadable) {
        if (settings.fault)
            if (const int injected = settings.fault(PrefFileStep::Open); injected != SQLITE_OK)
                return fail(nullptr, injected, "cannot open the database");
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                                     SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc != SQLITE_OK) return fail(db, rc, "cannot open the database");
        sqlite3_extended_result_codes(db, 1);
        // Until the file is known to be ours and writable, closing must not checkpoint a WAL
        // into it: a file set aside, or one of a newer version, is kept exactly as found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, settings.open_busy_timeout_ms);

        bool fresh = false;
        if (Outcome header = check_header(db, fresh); header.verdict != Verdict::Ok) {
            if (header.verdict == Verdict::Newer) {
                // Read what can be read; the file is never written.
                const Outcome loaded = load_rows(db, path, log, rows);
                header.rows_read = loaded.verdict == Verdict::Ok;
                if (!header.rows_read) rows.clear();
            }
            return header;
        }
        if (!fresh) {
            std::vector<std::string> findings;
            if ((rc = query_lines(db, "PRAGMA integrity_check", findings)) != SQLITE_OK)
                return fail(db, rc, "integrity check failed");
            for (const std::string& line : findings)
                if (line != "ok" && !is_row_finding(line))
                    return {Verdict::Damaged, "integrity check failed: " + escaped(line),
                            SQLITE_CORRUPT};
            // Everything up to here only read the file: one that turns out damaged or foreign
            // is set aside exactly as it was found. Only a file known to be ours is changed.
            if (Outcome loaded = load_rows(db, path, log, rows, &unreadable);
                loaded.verdict != Verdict::Ok)
                return loaded;
            if (sqlite3_db_readonly(db, "main") == 1) {
                Outcome o;
                o.verdict = Verdict::Unavailable;
                o.reason = "the file cannot be written";
                o.code = SQLITE_READONLY;
                o.rows_read = true;
                return o;
            }
            if (Outcome prepared = prepare_upsert(); prepared.verdict != Verdict::Ok)
                return prepared;
        }

        std::vector<std::string> mode;
        if ((rc = query_lines(db, kJournalPragma, mode)) != SQLITE_OK)
            return fail(db, rc, "cannot set the journal mode");
        if (mode.empty() || mode.front() != kJournalMode)
            log.warning("Preference store " + path.string() + ": WAL journal unavailable, using " +
                        escaped(mode.empty() ? "?" : mode.front()));
        if ((rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) !=
            SQLITE_OK)
            return fail(db, rc, "cannot set synchronous mode");

        if (fresh) {
            rc = sqlite3_exec(db, create_schema_sql().c_str(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                Outcome outcome = fail(db, rc, "cannot create the preference table");
                if (!sqlite3_get_autocommit(db))
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                // A table that could not be created leaves an empty file, which reads as fresh
                // next time: it is nothing to set aside.
                if (outcome.verdict == Verdict::Damaged) outcome.verdict = Verdict::Unavailable;
                return outcome;
            }
            if (Outcome prepared = prepare_upsert(); prepared.verdict != Verdict::Ok)
                return prepared;
        }

        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        sqlite3_busy_timeout(db, settings.commit_busy_timeout_ms);
        Outcome ok;
        ok.created = fresh;
        ok.rows_read = true;
        return ok;
    }
};

PrefFile::PrefFile(std::unique_ptr<Connection> connection, fs::path path,
                   const PrefFileSettings& settings)
    : m_connection(std::move(connection)), m_path(std::move(path)), m_fault(settings.fault) {}

PrefFile::~PrefFile() = default;

PrefFileOpenResult PrefFile::open(const fs::path& folder, Log& log,
                                  const PrefFileSettings& settings) {
    PrefFileOpenResult result;
    const fs::path path = folder / settings.file_name;
    const std::string shown = path.string();

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        result.rows_read = !path_exists(path);
        result.problem =
            ec == std::errc::read_only_file_system || ec == std::errc::permission_denied
                ? "the data folder cannot be written"
                : "the data folder cannot be created";
        log.error("Preference store: cannot create the data folder " + folder.string() + ": " +
                  ec.message());
        return result;
    }
    undo_interrupted_set_aside(path, log);
    if (std::string why; !store_files_regular(path, why)) {
        result.problem = "the saved game is not a regular file";
        log.error("Preference store: " + why + "; playing on without saving");
        return result;
    }

    if (const std::int64_t version = our_header_version(path);
        version > PrefStore::kSchemaVersion) {
        result.state = PrefFileState::Newer;
        result.problem = "the saved game comes from a newer version of the game";
        std::string error;
        result.rows_read = read_only(path, log, result.rows, error, settings.open_busy_timeout_ms);
        if (!result.rows_read) result.rows.clear();
        log.warning("Preference store " + shown +
                    ": it was written by a newer version of the game (store version " +
                    std::to_string(version) + ", this version reads " +
                    std::to_string(PrefStore::kSchemaVersion) +
                    "); it is read and never written: progress made now is not saved" +
                    (result.rows_read ? "" : " (and it could not be read: " + error + ")"));
        return result;
    }

    bool replaced = false;
    int delay_ms = std::max(0, settings.open_retry_delay_ms);
    const int attempts = std::max(1, settings.open_attempts);
    Outcome outcome;
    for (int attempt = 1;; ++attempt) {
        auto connection = std::make_unique<Connection>();
        std::vector<PrefEntry> rows;
        std::vector<std::string> unreadable;
        outcome = connection->open(path, settings, log, rows, unreadable);
        if (outcome.verdict == Verdict::Ok) {
            result.state = replaced          ? PrefFileState::Replaced
                           : outcome.created ? PrefFileState::Created
                                             : PrefFileState::Opened;
            result.rows = std::move(rows);
            result.unreadable_keys = std::move(unreadable);
            result.rows_read = true;
            result.file.reset(new PrefFile(std::move(connection), path, settings));
            if (attempt > 1)
                log.info("Preference store " + shown + ": opened at attempt " +
                         std::to_string(attempt));
            return result;
        }
        if (outcome.verdict == Verdict::Newer) {
            result.state = PrefFileState::Newer;
            result.rows = std::move(rows);
            result.rows_read = outcome.rows_read;
            result.problem = "the saved game comes from a newer version of the game";
            log.warning("Preference store " + shown + ": " + outcome.reason +
                        "; it is read and never written: progress made now is not saved");
            return result;
        }
        if (outcome.verdict == Verdict::Damaged && !replaced) {
            connection.reset(); // closed before the move, and without a checkpoint into the file
            std::string move_error;
            const std::optional<fs::path> moved = set_aside(path, settings, move_error);
            if (!moved) {
                log.error("Preference store " + shown + " is damaged or not ours (" +
                          outcome.reason + ") and could not be set aside: " + move_error);
                result.problem = "the saved game is damaged and cannot be set aside";
                return result;
            }
            log.error("Preference store " + shown + " is damaged or not ours (" + outcome.reason +
                      "): moved it to " + moved->string() + " and started a fresh store");
            replaced = true;
            continue; // the fresh store is not a new attempt
        }
        if (outcome.verdict == Verdict::Unavailable && outcome.rows_read) {
            // Readable but not writable: nothing a retry now would change.
            result.rows = std::move(rows);
            result.rows_read = true;
            break;
        }
        if (attempt >= attempts || outcome.verdict == Verdict::Damaged) break;
        connection.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        delay_ms *= 2;
    }

    result.state = PrefFileState::Failed;
    result.problem = outcome.verdict == Verdict::Damaged ? "the saved game is damaged"
                                                         : problem_for(outcome.code, folder);
    if (!result.rows_read) {
        if (!path_exists(path)) {
            result.rows_read = true; // nothing to read: the profile starts fresh
        } else {
            std::string error;
            result.rows_read =
                read_only(path, log, result.rows, error, settings.open_busy_timeout_ms);
            if (!result.rows_read) result.rows.clear();
        }
    }
    log.error("Preference store: cannot write " + shown + ": " + outcome.reason +
              (result.rows_read ? "" : "; the saved game could not be read either") +
              "; playing on without saving, and trying again");
    return result;
}

bool PrefFile::read_only(const fs::path& path, Log& log, std::vector<PrefEntry>& rows,
                         std::string& error, int busy_timeout_ms) {
    if (!store_files_regular(path, error)) return false;
    if (!path_exists(path)) {
        error = "there is no saved game at " + path.string();
        return false;
    }
    if (!header_is_ours(path, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    Connection connection;
    bool fresh = false;
    Outcome header;
    // Through the WAL first; when that cannot be had (a folder that cannot be written keeps the
    // -shm from being made, a full disk keeps it from growing), the main file alone.
    for (const bool immutable : {false, true}) {
        sqlite3_close_v2(connection.db);
        connection.db = nullptr;
        const int rc = open_read_only(path, connection.db, immutable);
        if (rc != SQLITE_OK) {
            header = fail(connection.db, rc, "cannot open the database");
            continue;
        }
        sqlite3_extended_result_codes(connection.db, 1);
        sqlite3_db_config(connection.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(connection.db, busy_timeout_ms);
        header = check_header(connection.db, fresh);
        if (header.verdict != Verdict::Unavailable) {
            if (immutable && path_exists(with_suffix(path, "-wal")))
                log.warning("Preference store " + path.string() +
                            ": read without its -wal file, the last changes may be missing");
            break;
        }
    }
    sqlite3* raw = connection.db;
    if (header.verdict == Verdict::Damaged || header.verdict == Verdict::Unavailable) {
        error = path.string() + ": " + header.reason;
        return false;
    }
    if (fresh) return true;
    const Outcome loaded = load_rows(raw, path, log, rows);
    if (loaded.verdict != Verdict::Ok) {
        error = path.string() + ": " + loaded.reason;
        return false;
    }
    return true;
}

int PrefFile::fault(PrefFileStep step) const {
    return m_fault ? m_fault(step) : SQLITE_OK;
}

bool PrefFile::begin(std::string& error) {
    int rc = fault(PrefFileStep::Begin);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(m_connection->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    error = "cannot begin the transaction: " + describe(m_connection->db, rc);
    return false;
}

bool PrefFile::put(std::string_view key, const PrefValue& value, std::string& error) {
    sqlite3* db = m_connection->db;
    sqlite3_stmt* upsert = m_connection->upsert;
    int rc = fault(PrefFileStep::Put);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(upsert, 2, static_cast<int>(value.index()));
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            sqlite3_bind_int(upsert, 3, *i);
        } else if (const auto* f = std::get_if<float>(&value)) {
            if (std::isnan(*f))
                sqlite3_bind_null(upsert, 3);
            else
                sqlite3_bind_double(upsert, 3, static_cast<double>(*f));
        } else {
            const std::string& text = std::get<std::string>(value);
            sqlite3_bind_text64(upsert, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        rc = sqlite3_step(upsert);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
    }
    if (rc == SQLITE_OK) return true;
    error = "cannot write key \"" + escaped(key) + "\": " + describe(db, rc);
    return false;
}

bool PrefFile::commit(std::string& error) {
    int rc = fault(PrefFileStep::Commit);
    if (rc == SQLITE_OK) rc = sqlite3_exec(m_connection->db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
#ifdef __EMSCRIPTEN__
        // The file lives in the page's memory: the commit is durable once the page's copy to
        // IndexedDB has completed, which the page waits for before anything is reported.
        siren_web_persist();
#endif
        return true;
    }
    error = "cannot commit: " + describe(m_connection->db, rc);
    return false;
}

void PrefFile::rollback() noexcept {
    if (!sqlite3_get_autocommit(m_connection->db))
        sqlite3_exec(m_connection->db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::string PrefFile::problem_of(std::string_view error) const {
    // Errors of this class end in "[SQLite code N]".
    const std::size_t at = error.rfind("[SQLite code ");
    if (at == std::string_view::npos) return std::string(error);
    const int code = std::atoi(std::string(error.substr(at + 13)).c_str());
    return problem_for(code, m_path.parent_path());
}

} // namespace siren
