#pragma once
// Opening a file the game writes (the log, the social event file, screenshots) or keeps (the
// saved game) without surprises: a symbolic link is never followed, so a link put where the
// file goes cannot redirect the write to another file, and anything but a regular file (a FIFO
// that would block for ever, a device, a folder) is refused at once.

#include <filesystem>
#include <string>
#include <string_view>

namespace siren {

enum class FileWriteMode {
    Truncate, ///< the file is emptied (after the check, so nothing else is ever truncated)
    Append,   ///< writes go to its end
};

/// Opens (creating with mode 0644 when missing) `path` for writing: not through a symbolic
/// link, not waiting on a FIFO, and only when it is a regular file. The descriptor (close-on-
/// exec, blocking) or -1 with `error` set to "<path>: <why>".
int open_file_for_writing(const std::filesystem::path& path, FileWriteMode mode,
                          std::string& error);

/// True when `path` is missing or a regular file that is not a symbolic link; else false and
/// `error` says what it is. Never opens the file, never waits.
bool missing_or_regular(const std::filesystem::path& path, std::string& error);

/// Writes all of `bytes` to `fd` (a write cut short by a signal goes on) and syncs it to the
/// disk. False when either fails, with errno telling why.
bool write_all_and_sync(int fd, std::string_view bytes);

} // namespace siren
