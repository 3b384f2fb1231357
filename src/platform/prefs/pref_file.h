#pragma once
// The durable copy of the preference store: one SQLite database ("prefs.sqlite3") in the data
// folder, WAL journal, synchronous=FULL.
//
// This is the only code that touches the file. It opens or creates the database (retrying
// transient errors), checks that it is ours, reads its rows, writes changed keys in one
// transaction, and sets a damaged or foreign file aside, companions first and the main file
// last, so that a kill at any moment leaves either the whole old set in place or the whole set
// beside it. A file of a newer schema is read and never written. Nothing here throws.
//
// PrefStore (pref_store.h) owns one PrefFile and talks to it through begin() / put() /
// commit() / rollback(); PrefFileSettings::fault is the seam where tests inject write errors.

#include "platform/core/log.h"
#include "platform/prefs/pref_value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace siren {

/// The points of a file operation where PrefFileSettings::fault is asked.
enum class PrefFileStep {
    Open,     ///< opening or creating the database (each attempt)
    Begin,    ///< the start of a write transaction
    Put,      ///< each key written
    Commit,   ///< the end of a write transaction
    SetAside, ///< before each rename that sets a damaged file aside (an answer is ignored)
};

struct PrefFileSettings {
    std::string file_name = "prefs.sqlite3"; ///< name of the database inside the data folder
    int open_busy_timeout_ms = 2000; ///< how long opening waits for another process's lock (ms)
    /// How long a commit waits for another connection's write lock before it fails and is
    /// retried (ms). 0 keeps a frame from ever stalling on a lock.
    int commit_busy_timeout_ms = 0;
    int open_attempts = 3;        ///< tries of a transient open failure before giving up, from 1
    int open_retry_delay_ms = 40; ///< wait before the second try; doubled for each later one
    /// Test seam: asked before each step; a non-zero SQLite result code (SQLITE_FULL,
    /// SQLITE_IOERR...) makes the step fail exactly as if SQLite had returned it.
    std::function<int(PrefFileStep)> fault;
};

/// How opening went.
enum class PrefFileState {
    Opened,   ///< the existing store was read and can be written
    Created,  ///< there was none: a fresh, empty store was created
    Replaced, ///< the file was damaged or not ours: it was set aside and a fresh store created
    Newer,    ///< a store of a newer schema: its rows were read (when they could be); never written
    Failed,   ///< the store cannot be written now (see problem); rows may still have been read
};

struct PrefFileOpenResult {
    PrefFileState state = PrefFileState::Failed;
    /// The open file, for the states that can be written (Opened, Created, Replaced).
    std::unique_ptr<class PrefFile> file;
    /// The rows read, valid when rows_read.
    std::vector<PrefEntry> rows;
    /// Keys whose stored value could not be read as it is (a value that does not fit its type,
    /// an integer outside 32 bits): left as they are in the file and never written.
    std::vector<std::string> unreadable_keys;
    /// True when the rows are the file's content (also: there was no file, so no rows). False
    /// when an existing file could not be read at all.
    bool rows_read = false;
    /// For the player, when the store cannot be written: "the disk is full", ...
    std::string problem;
};

class PrefFile {
public:
    PrefFile(const PrefFile&) = delete;
    PrefFile& operator=(const PrefFile&) = delete;
    ~PrefFile();

    /// Opens or creates the store in `folder` (created when missing). Transient failures are
    /// tried settings.open_attempts times. A damaged or foreign file is set aside (logged as an
    /// error naming both paths) and a fresh store created. An interrupted setting-aside found at
    /// the start is undone first. `log` must outlive the file.
    [[nodiscard]] static PrefFileOpenResult open(const std::filesystem::path& folder, Log& log,
                                                 const PrefFileSettings& settings = {});

    /// Reads the store at `path` without creating, moving or writing anything, also while the
    /// game runs. False (and why) when there is no file, it is not a store of this game or it
    /// cannot be read. Rows that do not fit their type are skipped with a warning.
    [[nodiscard]] static bool read_only(const std::filesystem::path& path, Log& log,
                                        std::vector<PrefEntry>& rows, std::string& error,
                                        int busy_timeout_ms = 2000);

    /// Starts a write transaction. False (and the error) on failure.
    bool begin(std::string& error);
    /// Writes one key inside the transaction.
    bool put(std::string_view key, const PrefValue& value, std::string& error);
    /// Ends the transaction; when it returns true the changes are durable.
    bool commit(std::string& error);
    /// Undoes an open transaction (after a failed put or commit).
    void rollback() noexcept;

    const std::filesystem::path& path() const { return m_path; }

    /// A short reason for the player from an error text of this class ("the disk is full").
    std::string problem_of(std::string_view error) const;

private:
    struct Connection;
    PrefFile(std::unique_ptr<Connection> connection, std::filesystem::path path,
             const PrefFileSettings& settings);

    int fault(PrefFileStep step) const;

    std::unique_ptr<Connection> m_connection;
    std::filesystem::path m_path;
    std::function<int(PrefFileStep)> m_fault;
};

} // namespace siren
