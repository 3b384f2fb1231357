#pragma once
// One game per data folder: an advisory lock on "siren-stunts.lock" in the folder, held for
// as long as the process runs and released by the system when it ends, however it ends (a kill
// included). The lock file holds the holder's process id, so a second copy can say which
// process has the folder. The file itself is never removed: removing a lock file lets two
// processes each lock a different one.

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace siren {

class DataFolderLock {
public:
    /// The lock file's name inside the data folder.
    static constexpr const char* kFileName = "siren-stunts.lock";

    struct Attempt;

    /// Takes the lock of `folder` (created when missing) without waiting. See Attempt for the
    /// outcomes.
    [[nodiscard]] static Attempt acquire(const std::filesystem::path& folder);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    /// Releases the lock (the file stays).
    ~DataFolderLock();

private:
    explicit DataFolderLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

struct DataFolderLock::Attempt {
    std::optional<DataFolderLock> lock; ///< held: this process has the folder
    bool in_use = false;                ///< another process holds the lock
    pid_t holder = 0;                   ///< its id when in_use (0 when it could not be read)
    /// The folder cannot be written, so no lock file can be made there; nothing this process
    /// does can overwrite another's progress either (the store will say it cannot save).
    bool read_only = false;
    std::string error; ///< why there is no lock, for the player
};

/// The message a second copy shows: "... DIR is in use by another copy of the game (process
/// PID) ...".
std::string folder_in_use_message(const std::filesystem::path& folder, pid_t holder);

} // namespace siren
