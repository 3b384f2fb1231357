#include "platform/ui/font_atlas.h"

#include "platform/core/log.h"
#include "platform/ui/font_atlas_impl.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace siren::ui {
namespace {

// Latin-1, Latin Extended-A, typographic punctuation (dashes, quotes, bullet, ellipsis), the
// euro and the trade mark sign, the minus sign (split times), and the black and white stars:
// every text the game shows.
const ImWchar kGlyphRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x2027, 0x20AC, 0x20AC,
    0x2122, 0x2122, 0x2212, 0x2212, 0x2605, 0x2606, 0,
};

bool read_file(const std::string& path, std::vector<char>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

} // namespace

const ImFont* FontAtlas::Impl::pick(FontStyle style, float pixel_size) const {
    const auto& list = fonts[static_cast<std::size_t>(style)];
    for (const ImFont* f : list)
        if (f->FontSize >= pixel_size - 0.01f) return f;
    return list.back();
}

FontAtlas::FontAtlas() : m_impl(std::make_unique<Impl>()) {}
FontAtlas::~FontAtlas() = default;

std::shared_ptr<const FontAtlas> FontAtlas::create(const FontSettings& settings, Log& log) {
    auto result = std::make_shared<FontAtlas>();
    Impl& im = *result->m_impl;
    im.settings = settings;
    std::vector<float> sizes = settings.sizes;
    std::erase_if(sizes, [](float s) { return !(s >= 4.0f && s <= 256.0f); });
    std::sort(sizes.begin(), sizes.end());
    if (sizes.empty()) sizes.push_back(32.0f);

    // The atlas borrows the file bytes while it builds; they are dropped afterwards.
    std::array<std::vector<char>, 2> data;
    const std::array<const std::string*, 2> paths = {&settings.regular_path, &settings.bold_path};
    for (std::size_t style = 0; style < 2; ++style) {
        if (!read_file(*paths[style], data[style])) {
            log.error("ui: cannot read the font file '" + *paths[style] +
                      "'; text uses the built-in font");
            im.fallback[style] = true;
            ImFontConfig cfg;
            cfg.SizePixels = 13.0f;
            im.fonts[style].push_back(im.atlas.AddFontDefault(&cfg));
            continue;
        }
        for (float size : sizes) {
            ImFontConfig cfg;
            cfg.FontDataOwnedByAtlas = false;
            cfg.OversampleH = size <= 24.0f ? 2 : 1;
            cfg.OversampleV = 1;
            im.fonts[style].push_back(im.atlas.AddFontFromMemoryTTF(
                data[style].data(), static_cast<int>(data[style].size()), size, &cfg,
                kGlyphRanges));
        }
    }
    if (!im.atlas.Build()) {
        // Only a corrupt font file gets here: start again with the built-in font alone.
        log.error("ui: the font atlas could not be built; text uses the built-in font");
        im.atlas.Clear();
        im.fonts[0].assign(1, im.atlas.AddFontDefault());
        im.fonts[1] = im.fonts[0];
        im.fallback = {true, true};
        im.atlas.Build();
    }
    im.atlas.TexID = result.get(); // after building, which resets it
    // Coverage only: the RGBA copy ImGui can make is four times the size and all white.
    im.atlas.GetTexDataAsAlpha8(&im.pixels, &im.width, &im.height);
    im.atlas.ClearInputData(); // the TTF bytes and glyph rectangles are no longer needed
    return result;
}

std::shared_ptr<const FontAtlas> FontAtlas::shared(const FontSettings& settings, Log& log) {
    // The newest atlas stays even when nothing holds it, so engines made one after another
    // (tests, scene reloads in tools) do not rasterise the fonts again each time.
    static std::vector<std::weak_ptr<const FontAtlas>> cache;
    static std::shared_ptr<const FontAtlas> newest;
    if (newest && newest->settings() == settings) return newest;
    std::erase_if(cache, [](const auto& w) { return w.expired(); });
    for (const auto& w : cache)
        if (auto a = w.lock(); a && a->settings() == settings) return newest = a;
    newest = create(settings, log);
    cache.push_back(newest);
    return newest;
}

const FontSettings& FontAtlas::settings() const {
    return m_impl->settings;
}

UiFontImage FontAtlas::image() const {
    UiFontImage img;
    img.width = m_impl->width;
    img.height = m_impl->height;
    img.alpha = {m_impl->pixels, static_cast<std::size_t>(m_impl->width) *
                                     static_cast<std::size_t>(m_impl->height)};
    img.texture = this;
    return img;
}

Vec2 FontAtlas::measure(std::string_view text, FontStyle style, float pixel_size,
                        float wrap_width) const {
    if (!(pixel_size > 0.0f)) return Vec2(0.0f);
    const ImFont& font = *m_impl->pick(style, pixel_size);
    Vec2 size(0.0f);
    int lines = 0;
    for_each_text_line(font, pixel_size, text.data(), text.data() + text.size(), wrap_width, true,
                       [&](const char*, const char*, float w) {
                           size.x = std::max(size.x, w);
                           ++lines;
                       });
    size.y = static_cast<float>(lines) * pixel_size;
    return size;
}

bool FontAtlas::uses_fallback(FontStyle style) const {
    return m_impl->fallback[static_cast<std::size_t>(style)];
}

bool FontAtlas::has_glyph(char32_t code, FontStyle style) const {
    if (code > 0xFFFF) return false; // the atlas holds the basic plane only
    const auto& list = m_impl->fonts[static_cast<std::size_t>(style)];
    return std::all_of(list.begin(), list.end(), [code](const ImFont* f) {
        return f->FindGlyphNoFallback(static_cast<ImWchar>(code)) != nullptr;
    });
}

} // namespace siren::ui
