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

/// The installed font file that best matches `family` (a family name, or a generic one such as
/// "sans-serif") in the regular or bold weight, as the user's font configuration picks it. Only
/// a TrueType file that is the first face of its file is given (what the font atlas reads).
/// nullopt when there is none or the build has no fontconfig. Reads the configuration afresh
/// each call (a few milliseconds): call it at start-up, not per frame.
std::optional<SystemFont> find_system_font(std::string_view family, bool bold);

} // namespace siren::ui
