#pragma once
// The preference store: everything the game remembers between runs.
//
// A map from string keys to one 32-bit integer, float or string value each. Reads and writes
// touch only the in-memory map; a commit (commit_now(), save(), or commit_if_dirty(), which the
// engine calls at the end of every frame) writes every key changed since the last successful
// commit in one transaction of the durable copy (PrefFile, pref_file.h), so a crash or power loss
// leaves either the old or the new values, never a mix.
//
// Lifecycle: open() once before the first scene runs; read and write on the main thread only (no
// locking); commit once per frame, and before anything reports a change (see PrefsSystem);
// destroy at shutdown (the destructor makes a last commit).
// A commit that fails keeps every change in memory and tries again. A store that cannot be
// written runs in memory, says why in save_problem(), and keeps trying to reach its file; once
// it does, every pending change is written. Nothing here throws.

#include "platform/core/log.h"
#include "platform/prefs/pref_file.h"
#include "platform/prefs/pref_value.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace siren {

/// How open() found the durable copy. Every status leaves a usable store.
enum class PrefOpenStatus {
    InMemory,   ///< made without a folder: nothing is ever written to disk (tests)
    Opened,     ///< the existing store was loaded
    Created,    ///< there was no store yet: a fresh, empty one was created
    Replaced,   ///< the file was damaged or not ours: it was set aside and a fresh store created
    ReadOnly,   ///< a store of a newer version: loaded, never written (save_problem() says so)
    Unavailable ///< the file cannot be written now: running in memory and retrying
};

struct PrefStoreSettings : PrefFileSettings {
    /// While the file cannot be reached, or after a failed commit, how long the end-of-frame
    /// commit waits before it tries again (real seconds). commit_now() always tries.
    float retry_interval_seconds = 1.0f;
};

class PrefStore {
public:
    /// The application_id stamped in the database header: "SRNS".
    static constexpr std::int32_t kApplicationId = 0x53524E53;
    /// The schema version stamped as user_version. A newer version is read and never written;
    /// an older or unknown one is set aside.
    static constexpr std::int32_t kSchemaVersion = 1;

    /// An in-memory store (status InMemory): commits always succeed and write nothing.
    /// log must outlive the store.
    explicit PrefStore(Log& log);

    /// Opens or creates the store in folder (created when missing), see PrefFile::open. Never
    /// fails: when the durable copy cannot be written the store runs in memory (on the file's
    /// values when they could be read) and keeps trying; check status() and save_problem().
    /// Errors are written to log, which must outlive the store.
    [[nodiscard]] static PrefStore open(const std::filesystem::path& folder, Log& log,
                                        const PrefStoreSettings& settings = {});

    PrefStore(PrefStore&& other) noexcept;
    PrefStore& operator=(PrefStore&& other) noexcept;
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;
    /// Makes a last commit of pending changes (a failure is logged) and closes the database.
    ~PrefStore();

    PrefOpenStatus status() const { return m_status; }
    /// True when commits reach a database file (statuses Opened, Created, Replaced).
    bool is_persistent() const;
    /// Why changes cannot be saved right now, for the player ("the disk is full"); empty while
    /// saving works. Set by a failed open or commit, cleared by the next commit that succeeds.
    const std::string& save_problem() const { return m_problem; }
    /// Full path of the database file (also when Unavailable); empty for a store made without a
    /// folder.
    const std::filesystem::path& path() const { return m_path; }

    /// The integer under key; 0 when the key is missing or holds another type. No disk access,
    /// no heap allocation.
    std::int32_t get_int(std::string_view key) const;
    /// The float under key; 0.0f when the key is missing or holds another type.
    float get_float(std::string_view key) const;
    /// The string under key; "" when missing or of another type. The reference stays valid until
    /// the key is next written or the store is destroyed.
    const std::string& get_string(std::string_view key) const;
    /// True when the key holds a value of any type.
    bool has_key(std::string_view key) const;
    /// The type the key holds, or nullopt when it is missing.
    std::optional<PrefType> type_of(std::string_view key) const;
    std::size_t size() const { return m_values.size(); }

    /// Stores value under key, replacing any value of any type. Writing the value already held
    /// (same type, same bits) changes nothing and leaves nothing to commit. Keys may hold any
    /// bytes. A float survives a restart bit for bit, except that a NaN comes back as a quiet NaN.
    void set_int(std::string_view key, std::int32_t value);
    void set_float(std::string_view key, float value);
    void set_string(std::string_view key, std::string_view value);

    /// Number of keys changed since the last successful commit.
    std::size_t pending_changes() const { return m_dirty_count; }
    /// Keys whose stored value could not be read (a value that does not fit its type, an
    /// integer outside 32 bits), sorted. They read as missing (or saturated) and are never
    /// written, so the file keeps their bytes; a change to one stays unsaved and save_problem()
    /// names it.
    std::vector<std::string> unreadable_keys() const;
    /// Pending changes that a commit can write (all but those to unreadable keys).
    std::size_t writable_changes() const { return m_dirty_count - m_blocked_count; }
    /// Writes every pending change in one transaction now; while the store is Unavailable it
    /// first tries to reach its file again. True when nothing is left unsaved (also when there
    /// was nothing to write, and always for an in-memory store); false when the changes could
    /// not be written (they stay pending, the error is logged once, a later commit retries), or
    /// the store is ReadOnly or Unavailable. Call it before reporting a change.
    bool commit_now();
    /// The same as commit_now(): the explicit save of the game.
    bool save() { return commit_now(); }
    /// The engine's end-of-frame commit: one counter test when nothing changed; after a failure
    /// it tries again only once settings.retry_interval_seconds have passed, so a full disk
    /// never costs every frame a failing transaction.
    bool commit_if_dirty();

    /// Every key with its value, sorted by key (byte order).
    std::vector<PrefEntry> entries() const;
    /// One line per key, sorted by key: "KEY\tTYPE\tVALUE\n" with TYPE int, float or string.
    /// Floats are printed in the shortest text that reads back to the same float ("0.2", "-20",
    /// "nan", "inf"). In keys and strings, backslash, tab, CR, LF and other control bytes are
    /// escaped (\\, \t, \r, \n, \xHH) so every key stays on its own line.
    std::string dump() const;

private:
    struct Slot {
        PrefValue value;
        bool dirty = false;
        /// Its stored value could not be read as it is: the file keeps it, nothing writes it.
        bool unreadable = false;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

    const Slot* find(std::string_view key) const;
    void mark_dirty(Slot& slot);
    Slot& add_slot(std::string_view key, PrefValue value);
    void set_problem_of_unreadable();
    bool commit();
    bool commit_once();
    bool write_pending();
    void try_reopen();
    void adopt(PrefFileOpenResult&& opened, bool first);
    void close_database() noexcept;

    using Clock = std::chrono::steady_clock;

    Log* m_log;
    PrefOpenStatus m_status = PrefOpenStatus::InMemory;
    std::filesystem::path m_path;
    std::filesystem::path m_folder;
    PrefStoreSettings m_settings;
    Map m_values;
    std::size_t m_dirty_count = 0;
    /// Changed keys that are never written: their stored value could not be read.
    std::size_t m_blocked_count = 0;
    std::unordered_map<std::string, bool, KeyHash, std::equal_to<>> m_unreadable;
    std::unique_ptr<PrefFile> m_file;
    /// The in-memory values are the file's (or there was no file): a late open may write them.
    bool m_based_on_file = true;
    std::string m_problem;
    std::string m_last_failure; ///< to log each new commit error once
    int m_failed_commits = 0;
    Clock::time_point m_next_try{};
    bool m_committing = false;
};

/// The lines of PrefStore::dump() for any list of entries (sorted here).
std::string dump_entries(std::vector<PrefEntry> entries);

} // namespace siren
