/*
 * A plain RGBA value type with exact, channel by channel comparison. A default Color equals
 * clear(), fully transparent black, whereas rgb() gives an opaque colour.
 */
#pragma once

namespace siren {

/// A colour with channels from 0 to 1.
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    friend bool operator==(const Color&, const Color&) = default;

    static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
    static constexpr Color rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }
};

} // namespace siren
