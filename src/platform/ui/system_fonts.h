#pragma once
// The system's fonts as the desktop configures them: fontconfig's best match for a family
// (system_fonts_fontconfig.cpp), or nothing where the build has no fontconfig
// (system_fonts_none.cpp, the web build).

#include <optional>
#include <string>
#include <string_view>

namespace siren::ui {

struct SystemFont {
    std::string path;   ///< the font file
    std::string family; ///< the family fontconfig matched, which may be another than asked for
};

struct SystemFonts {
    std::optional<SystemFont> regular;
    std::optional<SystemFont> bold;
};

/// The installed font files that best match `family` (a family name, or a generic one such as
/// "sans-serif") in the regular and the bold weight, as the user's font configuration picks
/// them. Only a TrueType file that is the first face of its file is given (what the font atlas
/// reads); nullopt where there is none or the build has no fontconfig. Reads the configuration
/// afresh each call (about 3 ms here, more on a desktop of many fonts): call it at start-up.
SystemFonts find_system_fonts(std::string_view family);

} // namespace siren::ui
