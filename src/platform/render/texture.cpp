/*
 * Creates textures from pixel data and stamps each change with a fresh revision, which tells the
 * renderer to upload again. Factories check the size and byte count before they build anything, so
 * a caller gets either a filled texture or nullptr. Setters that change nothing leave the revision
 * as it is.
 */
#include "platform/render/texture.h"

#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace siren {

namespace {

bool valid_picture(int width, int height, std::size_t bytes, std::size_t bytes_per_pixel = 4u) {
    // Sides are checked before the casts, so a negative one cannot turn into a huge unsigned
    // number, and the limit keeps the product small: 8192 * 8192 * 4 is 268435456.
    if (width < 1 || height < 1 || width > Texture::kMaxSize || height > Texture::kMaxSize)
        return false;
    return bytes ==
           static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytes_per_pixel;
}

std::uint8_t to_byte(float v) {
    if (!(v > 0.0f)) return 0; // NaN too
    if (v >= 1.0f) return 255;
    // Rounds to the nearest step, so 0.5 becomes 127.5 and then 128.
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

} // namespace

std::shared_ptr<Texture> Texture::create_rgba(int width, int height,
                                              std::span<const std::uint8_t> pixels,
                                              TextureFilter filter) {
    if (!valid_picture(width, height, pixels.size())) return nullptr;
    auto t = std::make_shared<Texture>(Key{});
    // The result can be ignored because the same check has just passed. The filter is then written
    // directly, without a new revision, as nobody else holds the texture yet.
    t->set_pixels(width, height, pixels);
    t->m_filter = filter;
    return t;
}

std::shared_ptr<Texture> Texture::adopt_rgba(int width, int height,
                                             std::vector<std::uint8_t>&& pixels,
                                             TextureFilter filter) {
    // Checked before the move, so on failure the caller's vector still has its pixels.
    if (!valid_picture(width, height, pixels.size())) return nullptr;
    auto t = std::make_shared<Texture>(Key{});
    t->m_width = width;
    t->m_height = height;
    t->m_pixels = std::move(pixels);
    t->m_revision = next_render_revision();
    t->m_filter = filter;
    return t;
}

std::shared_ptr<Texture> Texture::create_alpha(int width, int height,
                                               std::span<const std::uint8_t> alpha,
                                               TextureFilter filter) {
    if (!valid_picture(width, height, alpha.size(), 1u)) return nullptr;
    auto t = std::make_shared<Texture>(Key{});
    t->m_width = width;
    t->m_height = height;
    t->m_pixels.assign(alpha.begin(), alpha.end());
    t->m_format = TextureFormat::Alpha8;
    t->m_revision = next_render_revision();
    t->m_filter = filter;
    return t;
}

std::shared_ptr<Texture> Texture::create_solid(Color color) {
    const std::uint8_t px[4] = {to_byte(color.r), to_byte(color.g), to_byte(color.b),
                                to_byte(color.a)};
    return create_rgba(1, 1, px, TextureFilter::Nearest);
}

bool Texture::set_pixels(int width, int height, std::span<const std::uint8_t> pixels) {
    if (!valid_picture(width, height, pixels.size())) return false;
    m_width = width;
    m_height = height;
    m_pixels.assign(pixels.begin(), pixels.end());
    // Turns a texture made by create_alpha into a four-byte one; without it the new bytes would be
    // read in the old layout.
    m_format = TextureFormat::Rgba8;
    m_revision = next_render_revision();
    return true;
}

void Texture::set_filter(TextureFilter filter) {
    // Setting the same filter again must not touch the revision, or it would cause a needless
    // upload; set_wrap does likewise.
    if (filter == m_filter) return;
    m_filter = filter;
    m_revision = next_render_revision();
}

void Texture::set_wrap(TextureWrap wrap) {
    if (wrap == m_wrap) return;
    m_wrap = wrap;
    m_revision = next_render_revision();
}

} // namespace siren
