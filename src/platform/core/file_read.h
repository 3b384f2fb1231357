#pragma once
// Reading a file that comes from outside (settings, scripts, level files) without surprises:
// only a regular file is read, anything else (a FIFO that would block for ever, a device, a
// folder) is refused at once, and never more than a given number of bytes.

#include <cstddef>
#include <filesystem>
#include <string>

namespace siren {

enum class FileReadStatus {
    Ok,
    Missing,    ///< there is no such file
    NotRegular, ///< a FIFO, device, socket or folder: refused without reading or waiting
    TooLarge,   ///< more than the byte limit
    Failed,     ///< it exists but cannot be opened or read
};

struct FileReadResult {
    FileReadStatus status = FileReadStatus::Failed;
    std::string text;  ///< the whole content when Ok
    std::string error; ///< "<path>: <what>" unless Ok

    bool ok() const { return status == FileReadStatus::Ok; }
};

/// Reads `path` whole when it is a regular file of at most `max_bytes` bytes.
FileReadResult read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

} // namespace siren
