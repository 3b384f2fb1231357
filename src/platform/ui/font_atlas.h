#pragma once
// The fonts text widgets draw with: DejaVu Sans regular and bold rasterised at a few pixel
// sizes into one atlas picture. Text of another size is scaled from the nearest larger baked
// size (or the largest), so it stays sharp when the UI is scaled up.
//
// An atlas never changes once built. Building one rasterises every size of both faces, so
// `shared` keeps one per set of settings for the whole process (engines in tests share it).

#include "platform/core/math.h"
#include "platform/ui/ui_draw_data.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace siren {
class Log;
}

namespace siren::ui {

enum class FontStyle : unsigned char { Regular, Bold };

struct FontSettings {
    std::string regular_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string bold_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    /// Baked sizes in pixels (line height), ascending. Empty: one size of 32.
    std::vector<float> sizes = {16.0f, 24.0f, 40.0f, 64.0f};

    friend bool operator==(const FontSettings&, const FontSettings&) = default;
};

class FontAtlas {
public:
    /// Builds an atlas. A font file that cannot be read is logged as an error and replaced by
    /// the small built-in font, so text still shows.
    static std::shared_ptr<const FontAtlas> create(const FontSettings& settings, Log& log);
    /// The process's atlas for these settings, built on first use and kept while anything holds
    /// it. Main thread only.
    static std::shared_ptr<const FontAtlas> shared(const FontSettings& settings, Log& log);

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    const FontSettings& settings() const;
    /// The atlas picture and the texture id draw commands use for it.
    UiFontImage image() const;
    /// Size in pixels of `text` (UTF-8) at `pixel_size`; lines break at '\n' and, when
    /// wrap_width > 0, between words to fit that width.
    Vec2 measure(std::string_view text, FontStyle style, float pixel_size,
                 float wrap_width = 0.0f) const;
    /// True when the font file of this style could not be read.
    bool uses_fallback(FontStyle style) const;
    /// True when every baked size of `style` draws the character `code` itself (not the
    /// fallback box), so a text may use it; the built-in font lacks most beyond ASCII.
    bool has_glyph(char32_t code, FontStyle style = FontStyle::Regular) const;

    struct Impl; ///< ImGui's atlas and fonts; only the UI's .cpp files see inside
    const Impl& impl() const { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace siren::ui
