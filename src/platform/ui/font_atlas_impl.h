#pragma once
// Inside of FontAtlas, for the UI's .cpp files only (it includes Dear ImGui).

#include "platform/ui/font_atlas.h"

#include <array>
#include <imgui.h>
#include <vector>

namespace siren::ui {

struct FontAtlas::Impl {
    FontSettings settings;
    ImFontAtlas atlas;
    std::array<std::vector<ImFont*>, 2> fonts; ///< per style, one per baked size, ascending
    std::array<bool, 2> fallback{};
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;

    /// The baked font to draw `pixel_size` text with.
    const ImFont* pick(FontStyle style, float pixel_size) const;
};

/// Walks the lines `text` breaks into at `pixel_size`: '\n' always, and words past wrap_width
/// when it is above zero. Calls f(begin, end, width) per line; width is 0 unless `widths`.
template <class F>
void for_each_text_line(const ImFont& font, float pixel_size, const char* begin, const char* end,
                        float wrap_width, bool widths, F&& f) {
    const float scale = pixel_size / font.FontSize;
    const char* s = begin;
    while (s < end) {
        const char* nl = s;
        while (nl < end && *nl != '\n')
            ++nl;
        const char* line_end = nl;
        if (wrap_width > 0.0f) {
            line_end = font.CalcWordWrapPositionA(scale, s, nl, wrap_width);
            if (line_end <= s) { // not even one character fits: take one anyway
                line_end = s + 1;
                while (line_end < nl && (static_cast<unsigned char>(*line_end) & 0xC0) == 0x80)
                    ++line_end;
            }
        }
        const float w =
            widths ? font.CalcTextSizeA(pixel_size, 3.4e38f, 0.0f, s, line_end).x : 0.0f;
        f(s, line_end, w);
        s = line_end;
        if (s < end && *s == '\n') {
            ++s;
            if (s == end) f(s, s, 0.0f); // a trailing newline opens an empty last line
        } else if (wrap_width > 0.0f) {
            while (s < nl && (*s == ' ' || *s == '\t'))
                ++s; // a wrap swallows the blanks
        }
    }
}

} // namespace siren::ui
