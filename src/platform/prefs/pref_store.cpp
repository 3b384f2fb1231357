#include "platform/prefs/pref_store.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <sqlite3.h>
#include <system_error>
#include <utility>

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

// A damaged or foreign file is moved aside; any other failure (a lock held by another running
// copy of the game, a permission problem, a full disk) says nothing about the file's content, so
// the file is left where it is.
bool is_damage_code(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void append_escaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xf];
            } else {
                out += c;
            }
        }
    }
}

std::string escaped(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

void append_value(std::string& out, const PrefValue& value) {
    char buffer[64];
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *i);
        out.append(buffer, result.ptr);
    } else if (const auto* f = std::get_if<float>(&value)) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *f);
        out.append(buffer, result.ptr);
    } else {
        append_escaped(out, std::get<std::string>(value));
    }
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

// Moves the database and its journal companions to "<name>.corrupt-<UTC time>[-n]". The
// companions must go too: a stale -wal left beside the fresh database would be replayed into it.
std::optional<fs::path> move_aside(const fs::path& path, std::string& error) {
    const std::string base = path.string() + ".corrupt-" + utc_stamp();
    fs::path target = base;
    for (int n = 2;
         path_exists(target) || path_exists(with_suffix(target, "-wal")) ||
         path_exists(with_suffix(target, "-shm")) || path_exists(with_suffix(target, "-journal"));
         ++n)
        target = base + "-" + std::to_string(n);

    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        error = "cannot rename it to " + target.string() + ": " + ec.message();
        return std::nullopt;
    }
    for (const std::string_view suffix : kCompanions) {
        const fs::path companion = with_suffix(path, suffix);
        if (!path_exists(companion)) continue;
        fs::rename(companion, with_suffix(target, suffix), ec);
        if (ec) {
            error = "moved it to " + target.string() + " but cannot move " + companion.string() +
                    ": " + ec.message();
            return std::nullopt;
        }
    }
    return target;
}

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

// Runs a fixed statement and reads the first column of its first row.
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

int query_text(sqlite3* db, const char* sql, std::string& out) {
    Statement statement;
    int rc = statement.prepare(db, sql);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement.get(), 0);
        const int length = sqlite3_column_bytes(statement.get(), 0);
        out.assign(text ? reinterpret_cast<const char*>(text) : "",
                   text ? static_cast<std::size_t>(length) : 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    text += " [SQLite code " + std::to_string(rc) + "]";
    return text;
}

enum class Verdict { Ok, Damaged, Unavailable };

struct OpenOutcome {
    Verdict verdict = Verdict::Ok;
    std::string reason;
    bool created = false;
};

} // namespace

std::string_view pref_type_name(PrefType type) {
    switch (type) {
    case PrefType::Int:
        return "int";
    case PrefType::Float:
        return "float";
    case PrefType::String:
        return "string";
    }
    return "int";
}

// The SQLite side of a persistent store: the connection and the prepared upsert.
struct PrefStore::Database {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    int failed_commits = 0;   // consecutive failed commits, for the log
    std::string last_failure; // error text of the last failure, to log each new error once

    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() {
        sqlite3_finalize(upsert);
        sqlite3_close_v2(db);
    }

    OpenOutcome fail(int rc, std::string_view what) const {
        return {is_damage_code(rc) ? Verdict::Damaged : Verdict::Unavailable,
                std::string(what) + ": " + describe(db, rc), false};
    }

    OpenOutcome open(const fs::path& path, const PrefStoreSettings& settings, Log& log,
                     std::vector<PrefEntry>& rows) {
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) return fail(rc, "cannot open the database");
        sqlite3_extended_result_codes(db, 1);
        // Until the file is known to be ours, closing must not checkpoint a WAL into it: a file
        // moved aside is kept exactly as it was found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, settings.open_busy_timeout_ms);

        std::int64_t application_id = 0;
        std::int64_t version = 0;
        std::int64_t objects = 0;
        if ((rc = query_int(db, "PRAGMA application_id", application_id)) != SQLITE_OK)
            return fail(rc, "cannot read the database header");
        if ((rc = query_int(db, "PRAGMA user_version", version)) != SQLITE_OK)
            return fail(rc, "cannot read the database header");
        if ((rc = query_int(db, "SELECT count(*) FROM sqlite_schema", objects)) != SQLITE_OK)
            return fail(rc, "cannot read the database schema");

        const bool fresh = application_id == 0 && version == 0 && objects == 0;
        if (!fresh) {
            if (application_id != kApplicationId)
                return {Verdict::Damaged,
                        "not a preference store of this game (application_id " +
                            std::to_string(application_id) + ")",
                        false};
            if (version != kSchemaVersion)
                return {Verdict::Damaged,
                        "unknown preference store version " + std::to_string(version), false};
            std::string integrity;
            if ((rc = query_text(db, "PRAGMA integrity_check", integrity)) != SQLITE_OK)
                return fail(rc, "integrity check failed");
            if (integrity != "ok")
                return {Verdict::Damaged, "integrity check failed: " + escaped(integrity), false};
        }

        // Everything up to here only read the file: one that turns out damaged or foreign is
        // moved aside exactly as it was found. Only a file known to be ours is changed.
        if (!fresh) {
            if (OpenOutcome loaded = load(path, log, rows); loaded.verdict != Verdict::Ok)
                return loaded;
            if (OpenOutcome prepared = prepare_upsert(); prepared.verdict != Verdict::Ok)
                return prepared;
        }

        std::string mode;
        if ((rc = query_text(db, "PRAGMA journal_mode = WAL", mode)) != SQLITE_OK)
            return fail(rc, "cannot set the journal mode");
        if (mode != "wal")
            log.warning("Preference store " + path.string() + ": WAL journal unavailable, using " +
                        escaped(mode));
        if ((rc = sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) !=
            SQLITE_OK)
            return fail(rc, "cannot set synchronous mode");

        if (fresh) {
            rc = sqlite3_exec(db, create_schema_sql().c_str(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                OpenOutcome outcome = fail(rc, "cannot create the preference table");
                if (!sqlite3_get_autocommit(db))
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return outcome;
            }
            if (OpenOutcome prepared = prepare_upsert(); prepared.verdict != Verdict::Ok)
                return prepared;
        }

        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        sqlite3_busy_timeout(db, settings.commit_busy_timeout_ms);
        return {Verdict::Ok, {}, fresh};
    }

    OpenOutcome prepare_upsert() {
        Statement statement;
        const int rc = statement.prepare(db, kUpsertSql);
        if ((rc & 0xff) == SQLITE_ERROR)
            return {Verdict::Damaged,
                    "the preference table has the wrong shape: " + describe(db, rc), false};
        if (rc != SQLITE_OK) return fail(rc, "cannot prepare the preference writes");
        upsert = statement.release();
        return {};
    }

    OpenOutcome load(const fs::path& path, Log& log, std::vector<PrefEntry>& rows) {
        Statement statement;
        int rc = statement.prepare(db, kLoadSql);
        // The header says the file is ours: a missing table or column means it is damaged.
        if ((rc & 0xff) == SQLITE_ERROR)
            return {Verdict::Damaged,
                    "the preference table is missing or has the wrong shape: " + describe(db, rc),
                    false};
        if (rc != SQLITE_OK) return fail(rc, "cannot read the preference table");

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
                if (v >= std::numeric_limits<std::int32_t>::min() &&
                    v <= std::numeric_limits<std::int32_t>::max())
                    value = PrefValue(std::in_place_index<0>, static_cast<std::int32_t>(v));
            } else if (type == 1 && storage == SQLITE_FLOAT) {
                const double v = sqlite3_column_double(st, 2);
                if (!std::isfinite(v) || std::fabs(v) <= double{std::numeric_limits<float>::max()})
                    value = PrefValue(std::in_place_index<1>, static_cast<float>(v));
            } else if (type == 1 && storage == SQLITE_NULL) {
                // SQLite stores a NaN as NULL.
                value = PrefValue(std::in_place_index<1>, std::numeric_limits<float>::quiet_NaN());
            } else if (type == 2 && storage == SQLITE_TEXT) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
                const auto length = static_cast<std::size_t>(sqlite3_column_bytes(st, 2));
                value = PrefValue(std::in_place_index<2>,
                                  text ? std::string(text, length) : std::string());
            }
            if (!value) {
                log.warning("Preference store " + path.string() + ": skipped key \"" +
                            escaped(key) + "\", its stored value does not match its type");
                continue;
            }
            rows.push_back({std::move(key), std::move(*value)});
        }
        if (rc != SQLITE_DONE) return fail(rc, "cannot read the preference table");
        return {};
    }
};

PrefStore::PrefStore(Log& log) : m_log(&log) {}

PrefStore PrefStore::open(const fs::path& folder, Log& log, const PrefStoreSettings& settings) {
    PrefStore store(log);
    store.m_status = PrefOpenStatus::Unavailable;
    store.m_path = folder / settings.file_name;
    const std::string shown = store.m_path.string();

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        log.error("Preference store: cannot create the data folder " + folder.string() + ": " +
                  ec.message() + "; nothing will be saved this run");
        return store;
    }

    auto db = std::make_unique<Database>();
    std::vector<PrefEntry> rows;
    OpenOutcome outcome = db->open(store.m_path, settings, log, rows);
    bool replaced = false;
    if (outcome.verdict == Verdict::Damaged) {
        db.reset(); // closed before the move, and without a checkpoint into the old file
        std::string move_error;
        const std::optional<fs::path> moved = move_aside(store.m_path, move_error);
        if (!moved) {
            log.error("Preference store " + shown + " is damaged or not ours (" + outcome.reason +
                      ") and could not be moved aside: " + move_error +
                      "; nothing will be saved this run");
            return store;
        }
        log.error("Preference store " + shown + " is damaged or not ours (" + outcome.reason +
                  "): moved it to " + moved->string() + " and started a fresh store");
        replaced = true;
        rows.clear();
        db = std::make_unique<Database>();
        outcome = db->open(store.m_path, settings, log, rows);
    }
    if (outcome.verdict != Verdict::Ok) {
        log.error("Preference store: cannot use " + shown + ": " + outcome.reason +
                  "; nothing will be saved this run");
        return store;
    }

    store.m_values.reserve(rows.size());
    for (PrefEntry& row : rows)
        store.m_values.insert_or_assign(std::move(row.key), Slot{std::move(row.value), false});
    store.m_db = std::move(db);
    store.m_status = replaced          ? PrefOpenStatus::Replaced
                     : outcome.created ? PrefOpenStatus::Created
                                       : PrefOpenStatus::Opened;
    return store;
}

PrefStore::PrefStore(PrefStore&& other) noexcept
    : m_log(other.m_log), m_status(other.m_status), m_path(std::move(other.m_path)),
      m_values(std::move(other.m_values)), m_dirty_count(std::exchange(other.m_dirty_count, 0)),
      m_db(std::move(other.m_db)) {
    other.m_status = PrefOpenStatus::InMemory;
    other.m_values.clear();
}

PrefStore& PrefStore::operator=(PrefStore&& other) noexcept {
    if (this == &other) return *this;
    close_database();
    m_log = other.m_log;
    m_status = std::exchange(other.m_status, PrefOpenStatus::InMemory);
    m_path = std::move(other.m_path);
    m_values = std::move(other.m_values);
    other.m_values.clear();
    m_dirty_count = std::exchange(other.m_dirty_count, 0);
    m_db = std::move(other.m_db);
    return *this;
}

PrefStore::~PrefStore() {
    close_database();
}

void PrefStore::close_database() noexcept {
    if (m_db && m_dirty_count > 0) commit();
    m_db.reset();
}

bool PrefStore::is_persistent() const {
    return m_db != nullptr;
}

const PrefStore::Slot* PrefStore::find(std::string_view key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

std::int32_t PrefStore::get_int(std::string_view key) const {
    const Slot* slot = find(key);
    const auto* value = slot ? std::get_if<std::int32_t>(&slot->value) : nullptr;
    return value ? *value : 0;
}

float PrefStore::get_float(std::string_view key) const {
    const Slot* slot = find(key);
    const auto* value = slot ? std::get_if<float>(&slot->value) : nullptr;
    return value ? *value : 0.0f;
}

const std::string& PrefStore::get_string(std::string_view key) const {
    const Slot* slot = find(key);
    const auto* value = slot ? std::get_if<std::string>(&slot->value) : nullptr;
    static const std::string empty;
    return value ? *value : empty;
}

bool PrefStore::has_key(std::string_view key) const {
    return find(key) != nullptr;
}

std::optional<PrefType> PrefStore::type_of(std::string_view key) const {
    const Slot* slot = find(key);
    if (!slot) return std::nullopt;
    return static_cast<PrefType>(slot->value.index());
}

void PrefStore::mark_dirty(Slot& slot) {
    if (slot.dirty) return;
    slot.dirty = true;
    ++m_dirty_count;
}

void PrefStore::set_int(std::string_view key, std::int32_t value) {
    if (const auto it = m_values.find(key); it != m_values.end()) {
        Slot& slot = it->second;
        if (const auto* held = std::get_if<std::int32_t>(&slot.value); held && *held == value)
            return;
        slot.value.emplace<std::int32_t>(value);
        mark_dirty(slot);
        return;
    }
    mark_dirty(m_values.emplace(std::string(key), Slot{PrefValue(std::in_place_index<0>, value)})
                   .first->second);
}

void PrefStore::set_float(std::string_view key, float value) {
    if (const auto it = m_values.find(key); it != m_values.end()) {
        Slot& slot = it->second;
        // Compared by bits, so that 0.0 -> -0.0 is a change and an unchanged NaN is not.
        if (const auto* held = std::get_if<float>(&slot.value);
            held && std::bit_cast<std::uint32_t>(*held) == std::bit_cast<std::uint32_t>(value))
            return;
        slot.value.emplace<float>(value);
        mark_dirty(slot);
        return;
    }
    mark_dirty(m_values.emplace(std::string(key), Slot{PrefValue(std::in_place_index<1>, value)})
                   .first->second);
}

void PrefStore::set_string(std::string_view key, std::string_view value) {
    if (const auto it = m_values.find(key); it != m_values.end()) {
        Slot& slot = it->second;
        if (auto* held = std::get_if<std::string>(&slot.value)) {
            if (*held == value) return;
            held->assign(value); // reuses the held capacity
        } else {
            slot.value.emplace<std::string>(value);
        }
        mark_dirty(slot);
        return;
    }
    mark_dirty(
        m_values
            .emplace(std::string(key), Slot{PrefValue(std::in_place_index<2>, std::string(value))})
            .first->second);
}

bool PrefStore::save() {
    return commit();
}

bool PrefStore::commit_if_dirty() {
    return commit();
}

bool PrefStore::commit() {
    if (!m_db) {
        if (m_status == PrefOpenStatus::Unavailable) return false;
        if (m_dirty_count > 0) {
            for (auto& [key, slot] : m_values)
                slot.dirty = false;
            m_dirty_count = 0;
        }
        return true;
    }
    if (m_dirty_count == 0) return true;

    sqlite3* db = m_db->db;
    sqlite3_stmt* upsert = m_db->upsert;
    std::string failure;
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) failure = "cannot begin the transaction: " + describe(db, rc);

    for (auto it = m_values.begin(); failure.empty() && it != m_values.end(); ++it) {
        const std::string& key = it->first;
        const Slot& slot = it->second;
        if (!slot.dirty) continue;
        sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(upsert, 2, static_cast<int>(slot.value.index()));
        if (const auto* i = std::get_if<std::int32_t>(&slot.value)) {
            sqlite3_bind_int(upsert, 3, *i);
        } else if (const auto* f = std::get_if<float>(&slot.value)) {
            if (std::isnan(*f))
                sqlite3_bind_null(upsert, 3);
            else
                sqlite3_bind_double(upsert, 3, double{*f});
        } else {
            const std::string& text = std::get<std::string>(slot.value);
            sqlite3_bind_text64(upsert, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        rc = sqlite3_step(upsert);
        if (rc != SQLITE_DONE)
            failure = "cannot write key \"" + escaped(key) + "\": " + describe(db, rc);
        sqlite3_reset(upsert);
        sqlite3_clear_bindings(upsert);
    }

    if (failure.empty()) {
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) failure = "cannot commit: " + describe(db, rc);
    }

    if (!failure.empty()) {
        // The transaction is undone as a whole; the in-memory values and their dirty marks stay,
        // so the next commit writes them all again.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        if (m_db->failed_commits == 0 || failure != m_db->last_failure)
            m_log->error("Preference store " + m_path.string() + ": commit of " +
                         std::to_string(m_dirty_count) + " changed keys failed (" + failure +
                         "); the changes are kept and the commit will be retried");
        ++m_db->failed_commits;
        m_db->last_failure = std::move(failure);
        return false;
    }

    for (auto& [key, slot] : m_values)
        slot.dirty = false;
    m_dirty_count = 0;
    if (m_db->failed_commits > 0) {
        m_log->info("Preference store " + m_path.string() + ": commit succeeded after " +
                    std::to_string(m_db->failed_commits) + " failed attempts");
        m_db->failed_commits = 0;
        m_db->last_failure.clear();
    }
    return true;
}

std::vector<PrefEntry> PrefStore::entries() const {
    std::vector<PrefEntry> result;
    result.reserve(m_values.size());
    for (const auto& [key, slot] : m_values)
        result.push_back({key, slot.value});
    std::sort(result.begin(), result.end(),
              [](const PrefEntry& a, const PrefEntry& b) { return a.key < b.key; });
    return result;
}

std::string PrefStore::dump() const {
    std::string out;
    for (const PrefEntry& entry : entries()) {
        append_escaped(out, entry.key);
        out += '\t';
        out += pref_type_name(entry.type());
        out += '\t';
        append_value(out, entry.value);
        out += '\n';
    }
    return out;
}

} // namespace siren
