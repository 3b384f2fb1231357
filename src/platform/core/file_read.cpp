/*
 * Reads a whole file into a string under a size cap and reports the outcome as a status with a
 * message. The path is opened first and then examined through the descriptor, so the checks and
 * the reads concern the same file even if the path is replaced meanwhile. Each return after a
 * successful open closes the descriptor first.
 */
#include "platform/core/file_read.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace siren {

FileReadResult read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    FileReadResult result;
    const std::string shown = path.string();
    // Non-blocking, so that opening a FIFO does not wait for a writer; fstat then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Copied at once, because building the message below may change errno.
        const int err = errno;
        result.status = err == ENOENT ? FileReadStatus::Missing : FileReadStatus::Failed;
        result.error = shown + ": " + (err == ENOENT ? "not found" : std::strerror(err));
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        result.status = FileReadStatus::NotRegular;
        result.error = shown + (folder ? ": is a folder, not a file"
                                       : ": not a regular file (a FIFO or device), refused");
        return result;
    }
    // Back to blocking reads: a regular file never blocks for long.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
        ::close(fd);
        result.status = FileReadStatus::TooLarge;
        result.error = shown + ": larger than " + std::to_string(max_bytes) + " bytes";
        return result;
    }
    // The size may change under us: read one byte past the limit to notice a file that grew.
    std::string text(static_cast<std::size_t>(info.st_size) + 1, '\0');
    // With max_bytes 10 and a 10-byte file the buffer holds 11: got stops at 10, a read of 0 ends
    // the loop and the text is accepted. If the file has grown to 12, got reaches 11 and the
    // result is TooLarge.
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > max_bytes) break;
            // A file that reports size 0 yet has content starts with 1 byte and grows to 4098, or
            // to max_bytes + 1 if that is less.
            text.resize(std::min(max_bytes + 1, text.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            // The status keeps its default, Failed.
            result.error = shown + ": read failed: " + std::strerror(err);
            return result;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > max_bytes) {
        result.status = FileReadStatus::TooLarge;
        result.error = shown + ": larger than " + std::to_string(max_bytes) + " bytes";
        return result;
    }
    text.resize(got);
    result.status = FileReadStatus::Ok;
    result.text = std::move(text);
    return result;
}

} // namespace siren
