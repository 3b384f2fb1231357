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

    /// Takes the lock of `folder` (created when missing) without waiting. nullopt when another
    /// process holds it (`holder` is its id, 0 when it could not be read) or the lock file cannot
    /// be made (`error` says why; `holder` stays 0).
    [[nodiscard]] static std::optional<DataFolderLock> acquire(const std::filesystem::path& folder,
                                                               pid_t& holder, std::string& error);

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

/// The message a second copy shows: "... DIR is in use by another copy of the game (process
/// PID) ...".
std::string folder_in_use_message(const std::filesystem::path& folder, pid_t holder);

} // namespace siren
