#include "app/data_folder_lock.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace siren {

namespace {

// Parsing stops at the newline after the digits, so "4711\n" gives 4711. An empty or unreadable
// file gives 0, which callers take as unknown.
pid_t read_holder(int fd) {
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return 0;
    long value = 0;
    const auto [end, ec] = std::from_chars(buffer, buffer + n, value);
    (void)end;
    if (ec != std::errc() || value <= 0) return 0;
    return static_cast<pid_t>(value);
}

} // namespace

DataFolderLock::Attempt DataFolderLock::acquire(const std::filesystem::path& folder) {
    Attempt attempt;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        attempt.read_only =
            ec == std::errc::read_only_file_system || ec == std::errc::permission_denied;
        attempt.error = "cannot create the data folder " + folder.string() + ": " + ec.message();
        return attempt;
    }
    const std::filesystem::path path = folder / kFileName;
    // Never through a link, never waiting on a FIFO: only a regular file is a lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0 && (errno == EROFS || errno == EACCES)) {
        // A folder that cannot be written: an existing lock file can still be locked for reading
        // (flock does not care), so a running copy is still seen.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        attempt.read_only = true;
        if (fd < 0) {
            attempt.error =
                "cannot make the lock file " + path.string() + ": " + std::strerror(EROFS);
            return attempt;
        }
    }
    if (fd < 0) {
        attempt.error = "cannot open the lock file " + path.string() + ": " +
                        (errno == ELOOP ? "it is a symbolic link, refused" : std::strerror(errno));
        return attempt;
    }
    if (struct stat info{}; ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        attempt.read_only = false;
        attempt.error = "the lock file " + path.string() + " is not a regular file: refused";
        return attempt;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            // The holder writes its id right after locking: give it a moment to do so.
            for (int i = 0; i < 20 && (attempt.holder = read_holder(fd)) == 0; ++i)
                ::usleep(5000);
            attempt.in_use = true;
            attempt.read_only = false;
            attempt.error = folder_in_use_message(folder, attempt.holder);
        } else {
            attempt.error = "cannot lock " + path.string() + ": " + std::strerror(err);
        }
        ::close(fd);
        return attempt;
    }
    if (attempt.read_only) {
        attempt.lock.emplace(DataFolderLock(fd));
        return attempt;
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
        // The lock holds all the same; only the id a second copy would name is missing.
    }
    attempt.lock.emplace(DataFolderLock(fd));
    return attempt;
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        // Lets go of the lock held so far before taking over the other one.
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

DataFolderLock::~DataFolderLock() {
    if (m_fd >= 0) ::close(m_fd);
}

std::string folder_in_use_message(const std::filesystem::path& folder, pid_t holder) {
    return "the data folder " + folder.string() + " is in use by another copy of the game (" +
           (holder > 0 ? "process " + std::to_string(holder) : std::string("process id unknown")) +
           "); close it first, or give this one another --data-dir";
}

} // namespace siren
