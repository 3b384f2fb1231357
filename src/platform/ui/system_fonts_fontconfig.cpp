/*
 * Asks fontconfig for the closest upright, scalable font of a family in two weights and turns each
 * match into a file path and family name. Both lookups share one configuration but succeed or fail
 * separately, so regular may be found while bold is empty. Owning pointers free the patterns and
 * the configuration on early returns too.
 */
#include "platform/ui/system_fonts.h"

#include <fontconfig/fontconfig.h>
#include <memory>

namespace siren::ui {
namespace {

struct ConfigFree {
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternFree {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};

// Copies the text, because fontconfig's pointer belongs to the pattern and dies with it; a missing
// property gives an empty string.
std::string string_of(FcPattern* p, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

std::optional<SystemFont> match_font(FcConfig* config, const std::string& name, bool bold) {
    std::unique_ptr<FcPattern, PatternFree> want(FcPatternCreate());
    if (!want) return std::nullopt;
    FcPatternAddString(want.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(want.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(want.get(), FC_SCALABLE, FcTrue);
    // Both substitutions must precede FcFontMatch: the configuration's rules expand aliases such
    // as "sans-serif", then defaults fill what is still unset.
    if (!FcConfigSubstitute(config, want.get(), FcMatchPattern)) return std::nullopt;
    FcDefaultSubstitute(want.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, PatternFree> match(FcFontMatch(config, want.get(), &result));
    if (!match || result != FcResultMatch) return std::nullopt;
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    SystemFont font{string_of(match.get(), FC_FILE), string_of(match.get(), FC_FAMILY)};
    // The font atlas reads the first TrueType face of a file.
    if (font.path.empty() || index != 0 || string_of(match.get(), FC_FONTFORMAT) != "TrueType")
        return std::nullopt;
    return font;
}

} // namespace

SystemFonts find_system_fonts(std::string_view family) {
    // A configuration of its own, so the answer follows the environment of the call
    // (FONTCONFIG_FILE, the user's fonts.conf) and nothing stays loaded afterwards.
    std::unique_ptr<FcConfig, ConfigFree> config(FcInitLoadConfigAndFonts());
    if (!config) return {};
    // FcPatternAddString needs a terminating null, which a string_view does not promise.
    const std::string name(family);
    return {match_font(config.get(), name, false), match_font(config.get(), name, true)};
}

} // namespace siren::ui
