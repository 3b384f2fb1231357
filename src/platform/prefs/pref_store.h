#pragma once
// The preference store: everything the game remembers between runs.
//
// A map from string keys to one 32-bit integer, float or string value each. Reads and writes
// touch only the in-memory map; a commit (save() or commit_if_dirty(), which the engine calls at
// the end of every frame) writes every key changed since the last successful commit in one SQLite
// transaction (WAL journal, synchronous=FULL), so a crash or power loss leaves either the old or
// the new values, never a mix. The durable copy is "prefs.sqlite3" in the data folder.
//
// Lifecycle: open() once before the first scene runs; read and write on the main thread only (no
// locking); commit once per frame; destroy at shutdown (the destructor makes a last commit).
// A commit that fails keeps every change in memory and tries again at the next commit. A file
// that is not a readable store of this game is moved aside (never deleted) and the game starts on
// a fresh store. Nothing here throws.

#include "platform/core/log.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace siren {

enum class PrefType { Int, Float, String };

/// "int", "float" or "string": the names used by dump().
std::string_view pref_type_name(PrefType type);

/// A stored value: the variant index matches PrefType (0 int, 1 float, 2 string).
using PrefValue = std::variant<std::int32_t, float, std::string>;

/// One key with its value, as listed by PrefStore::entries().
struct PrefEntry {
    std::string key;
    PrefValue value;
    PrefType type() const { return static_cast<PrefType>(value.index()); }
};

/// How open() found the durable copy. Every status leaves a usable store.
enum class PrefOpenStatus {
    InMemory,   ///< made without a folder: nothing is ever written to disk (tests)
    Opened,     ///< the existing store was loaded
    Created,    ///< there was no store yet: a fresh, empty one was created
    Replaced,   ///< the file was damaged or not ours: it was moved aside and a fresh store created
    Unavailable ///< the folder or file could not be used: running in memory, nothing will persist
};

struct PrefStoreSettings {
    std::string file_name = "prefs.sqlite3"; ///< name of the database inside the data folder
    int open_busy_timeout_ms = 2000; ///< how long open() waits for another process's lock (ms)
    /// How long a commit waits for another connection's write lock before it fails and is retried
    /// at the next commit (ms). 0 keeps a frame from ever stalling on a lock.
    int commit_busy_timeout_ms = 0;
};

class PrefStore {
public:
    /// The application_id stamped in the database header: "SRNS".
    static constexpr std::int32_t kApplicationId = 0x53524E53;
    /// The schema version stamped as user_version. Any other version is not read.
    static constexpr std::int32_t kSchemaVersion = 1;

    /// An in-memory store (status InMemory): commits always succeed and write nothing.
    /// log must outlive the store.
    explicit PrefStore(Log& log);

    /// Opens or creates the store in folder (created when missing). Never fails: when the
    /// durable copy cannot be used the store runs in memory; check status() to know which.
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
    /// Writes every pending change in one transaction. True when nothing is left unsaved (also
    /// when there was nothing to write, and always for an in-memory store); false when the commit
    /// failed (the changes stay pending, the error is logged, the next commit retries) or the
    /// store is Unavailable.
    bool save();
    /// The engine's end-of-frame commit, the same operation as save(): costs one counter test when
    /// nothing changed.
    bool commit_if_dirty();

    /// Every key with its value, sorted by key (byte order).
    std::vector<PrefEntry> entries() const;
    /// One line per key, sorted by key: "KEY\tTYPE\tVALUE\n" with TYPE int, float or string.
    /// Floats are printed in the shortest text that reads back to the same float ("0.2", "-20",
    /// "nan", "inf"). In keys and strings, backslash, tab, CR, LF and other control bytes are
    /// escaped (\\, \t, \r, \n, \xHH) so every key stays on its own line.
    std::string dump() const;

private:
    struct Database;
    struct Slot {
        PrefValue value;
        bool dirty = false;
    };
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept {
            return std::hash<std::string_view>{}(key);
        }
    };
    using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

    const Slot* find(std::string_view key) const;
    Slot& slot_for_write(std::string_view key);
    void mark_dirty(Slot& slot);
    bool commit();
    void close_database() noexcept;

    Log* m_log;
    PrefOpenStatus m_status = PrefOpenStatus::InMemory;
    std::filesystem::path m_path;
    Map m_values;
    std::size_t m_dirty_count = 0;
    std::unique_ptr<Database> m_db;
};

} // namespace siren
