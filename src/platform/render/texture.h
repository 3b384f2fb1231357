#pragma once
// A 2D texture held as straight-alpha RGBA8 pixels on the CPU (or, for a coverage mask such as
// the font atlas, one alpha byte per pixel of white); the renderer uploads it on first use and
// again whenever its revision changes. Pixel rows run top to bottom (row 0 is the top of the
// picture, as decoders deliver it).

#include "platform/core/color.h"
#include "platform/render/render_life.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace siren {

enum class TextureFilter {
    Nearest, ///< blocky: pixel art, lookup tables
    Linear,  ///< smooth, no mipmaps: UI, fonts
    Mipmap,  ///< smooth with mipmaps: textures seen at a distance or an angle
};

enum class TextureWrap { Clamp, Repeat };

enum class TextureFormat {
    Rgba8,  ///< 4 bytes per pixel, straight alpha
    Alpha8, ///< 1 byte per pixel: white of that alpha (a quarter of the memory, for masks)
};

class Texture {
    struct Key {
        explicit Key() = default;
    };

public:
    /// Largest width or height accepted, in pixels.
    static constexpr int kMaxSize = 8192;

    /// A texture of `width` by `height` pixels from `pixels` (4 bytes per pixel, rows top to
    /// bottom). Returns nullptr when a side is not in 1..kMaxSize or the byte count is not
    /// width * height * 4.
    static std::shared_ptr<Texture> create_rgba(int width, int height,
                                                std::span<const std::uint8_t> pixels,
                                                TextureFilter filter = TextureFilter::Linear);
    /// As above, taking over `pixels` without a copy (for large decoded pictures).
    static std::shared_ptr<Texture> adopt_rgba(int width, int height,
                                               std::vector<std::uint8_t>&& pixels,
                                               TextureFilter filter = TextureFilter::Linear);
    /// A coverage mask of `width` by `height` pixels from `alpha` (1 byte per pixel, rows top
    /// to bottom): drawn as white with that alpha. Returns nullptr when a side is not in
    /// 1..kMaxSize or the byte count is not width * height.
    static std::shared_ptr<Texture> create_alpha(int width, int height,
                                                 std::span<const std::uint8_t> alpha,
                                                 TextureFilter filter = TextureFilter::Linear);
    /// A 1x1 texture of one colour (channels clamped to 0..1).
    static std::shared_ptr<Texture> create_solid(Color color);

    explicit Texture(Key) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    /// The pixels, in the layout format() names.
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    TextureFormat format() const { return m_format; }

    /// Replaces the picture with RGBA8 pixels (same rules as create_rgba). Returns false and keeps
    /// the old picture on bad input.
    bool set_pixels(int width, int height, std::span<const std::uint8_t> pixels);

    TextureFilter filter() const { return m_filter; }
    void set_filter(TextureFilter filter);
    TextureWrap wrap() const { return m_wrap; }
    void set_wrap(TextureWrap wrap);

    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }

    /// Changes with every modification; unique across all textures of the process.
    std::uint64_t revision() const { return m_revision; }
    /// A reference that expires when this texture dies (see RenderLife).
    std::weak_ptr<const void> life() const { return m_life.get(); }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
    TextureFormat m_format = TextureFormat::Rgba8;
    TextureFilter m_filter = TextureFilter::Linear;
    TextureWrap m_wrap = TextureWrap::Clamp;
    std::string m_name;
    std::uint64_t m_revision = 0;
    RenderLife m_life;
};

} // namespace siren
