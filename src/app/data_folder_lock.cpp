#include "app/data_folder_lock.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace siren {

namespace {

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

std::optional<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path& folder,
                                                      pid_t& holder, std::string& error) {
    holder = 0;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create the data folder " + folder.string() + ": " + ec.message();
        return std::nullopt;
    }
    const std::filesystem::path path = folder / kFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot open the lock file " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            // The holder writes its id right after locking: give it a moment to do so.
            for (int i = 0; i < 20 && (holder = read_holder(fd)) == 0; ++i) ::usleep(5000);
            error = folder_in_use_message(folder, holder);
        } else {
            error = "cannot lock " + path.string() + ": " + std::strerror(err);
        }
        ::close(fd);
        return std::nullopt;
    }
    const std::string id = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, id.data(), id.size(), 0) != static_cast<ssize_t>(id.size())) {
        // The lock holds all the same; only the id a second copy would name is missing.
    }
    return DataFolderLock(fd);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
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
