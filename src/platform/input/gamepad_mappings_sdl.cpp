/*
 * Loads gamepad mapping files from a list of folders into SDL, in the order given. Each file is
 * first read whole under a size limit and then handed to SDL from memory; a file that fails is
 * logged and the loop goes on to the next folder.
 */
#include "platform/core/file_read.h"
#include "platform/input/gamepad_mappings.h"

#include <SDL.h>
#include <string>

namespace siren {

int add_gamepad_mappings(const std::vector<std::filesystem::path>& folders, Log& log) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return 0;
    int added = 0;
    for (const std::filesystem::path& folder : folders) {
        const std::filesystem::path path = folder / kGamepadMappingFile;
        const FileReadResult file = read_regular_file(path, kMaxGamepadMappingBytes);
        if (file.status == FileReadStatus::Missing) continue;
        if (!file.ok()) {
            log.warning("Gamepad mappings: " +
                        (file.status == FileReadStatus::TooLarge
                             ? path.string() + ": larger than " +
                                   std::to_string(kMaxGamepadMappingBytes) + " bytes"
                         : file.status == FileReadStatus::NotRegular
                             ? path.string() + ": not a regular file"
                             : file.error) +
                        "; not read");
            continue;
        }
        // SDL reads straight from file.text without copying it, so the text must outlive the
        // stream. The size limit of 2097152 bytes keeps the cast to int in range.
        SDL_RWops* rw = SDL_RWFromConstMem(file.text.data(), static_cast<int>(file.text.size()));
        // The 1 makes SDL close the stream, also on failure, so it must not be freed here.
        const int count = rw ? SDL_GameControllerAddMappingsFromRW(rw, 1) : -1;
        if (count < 0) {
            log.warning("Gamepad mappings: " + path.string() + ": " + SDL_GetError());
            continue;
        }
        added += count;
        log.info("Gamepad mappings: " + std::to_string(count) + " read from " + path.string());
    }
    return added;
}

} // namespace siren
