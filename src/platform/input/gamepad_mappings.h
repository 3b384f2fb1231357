#pragma once
// Gamepad mappings from files, so any pad can be mapped without a new build: SDL's community
// format (one "GUID,name,a:b0,...,platform:Linux," line per pad, # comments), the file named
// gamecontrollerdb.txt. SDL reads the SDL_GAMECONTROLLERCONFIG environment variable itself.

#include "platform/core/log.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace siren {

inline constexpr const char* kGamepadMappingFile = "gamecontrollerdb.txt";
/// The largest mapping file read (bytes); the community file is about a quarter of it.
inline constexpr std::size_t kMaxGamepadMappingBytes = 2 * 1024 * 1024;

/// Adds the mappings of `folder`/gamecontrollerdb.txt of each folder, in order: a later folder's
/// mapping of a pad replaces an earlier one. A folder without the file is skipped in silence; a
/// file that is not a regular file (a FIFO is never waited on), larger than
/// kMaxGamepadMappingBytes or unreadable is logged and skipped; every file read logs how many
/// mappings it added ("Gamepad mappings: 3 read from DIR/gamecontrollerdb.txt"). Needs SDL's
/// game-controller subsystem started (the window starts it): without it nothing is read and 0
/// is returned. Returns the number of mappings added.
int add_gamepad_mappings(const std::vector<std::filesystem::path>& folders, Log& log);

} // namespace siren
