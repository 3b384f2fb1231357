#pragma once
// A plain SQLite connection for tests: to look at, lock or build database files behind the
// store's back.

#include <filesystem>
#include <sqlite3.h>
#include <string>

namespace siren::testkit {

class RawDatabase {
public:
    /// keep_wal: closing leaves any -wal file as it is instead of checkpointing it.
    explicit RawDatabase(const std::filesystem::path& path, bool keep_wal = false) {
        m_rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr);
        if (keep_wal) sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(m_db, 0);
    }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;
    ~RawDatabase() { sqlite3_close_v2(m_db); }

    bool ok() const { return m_rc == SQLITE_OK; }
    /// Runs fixed test SQL; returns the SQLite result code.
    int exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    /// The first column of the first row as text ("" when there is no row or on error).
    std::string text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* value = sqlite3_column_text(statement, 0);
            if (value) result = reinterpret_cast<const char*>(value);
        }
        sqlite3_finalize(statement);
        return result;
    }
    sqlite3* get() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_ERROR;
};

} // namespace siren::testkit
