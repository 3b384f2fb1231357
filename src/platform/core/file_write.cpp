/*
 * Opens files for writing only when they are regular files, and writes bytes out in full. The kind
 * of file is checked on the open descriptor, before anything is emptied, so the file checked is
 * the file written. Failures come back as -1 or false; the opening and checking calls also fill in
 * a text.
 */
#include "platform/core/file_write.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace siren {

namespace {

std::string kind_of(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

std::string refused(const std::filesystem::path& path, mode_t mode) {
    return path.string() + ": is " + kind_of(mode) + ", not a regular file: refused";
}

} // namespace

bool missing_or_regular(const std::filesystem::path& path, std::string& error) {
    // lstat looks at the link itself, so a link whose target is gone counts as a link, not as
    // missing.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        error = path.string() + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISREG(info.st_mode)) return true;
    error = refused(path, info.st_mode);
    return false;
}

int open_file_for_writing(const std::filesystem::path& path, FileWriteMode mode,
                          std::string& error) {
    // O_TRUNC is left out because it would empty the file before the check below. O_NONBLOCK keeps
    // the open from waiting on a FIFO.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (mode == FileWriteMode::Append) flags |= O_APPEND;
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        // Saved first, since lstat may overwrite errno.
        const int err = errno;
        struct stat info {};
        // O_NOFOLLOW answers a link with ELOOP; a FIFO without a reader gives ENXIO.
        if ((err == ELOOP || err == ENXIO || err == EISDIR) && ::lstat(path.c_str(), &info) == 0 &&
            !S_ISREG(info.st_mode))
            error = refused(path, info.st_mode);
        else
            error = path.string() + ": " + std::strerror(err);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = refused(path, info.st_mode);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (mode == FileWriteMode::Truncate && ::ftruncate(fd, 0) != 0) {
        error = path.string() + ": cannot empty it: " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool write_all_and_sync(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            // A write of 0 bytes sets no errno, so one is given here; looping on it might never
            // end.
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

} // namespace siren
