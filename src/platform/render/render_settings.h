#pragma once
// The look of a scene (ambient light, fog, sky) and what each graphics quality level costs.

#include "platform/core/color.h"
#include "platform/scene/quality.h"

#include <array>

namespace siren {

enum class FogMode {
    Off,
    Linear,             ///< no fog before fog_start, full fog at fog_end
    Exponential,        ///< 1 - exp(-density * distance)
    ExponentialSquared, ///< 1 - exp(-(density * distance)^2)
};

/// Scene-wide lighting and atmosphere. A scene builder sets what it wants; the render system
/// goes back to these defaults when a scene is unloaded.
struct RenderSettings {
    Color ambient_sky{0.58f, 0.66f, 0.78f, 1.0f};    ///< ambient light from above
    Color ambient_ground{0.34f, 0.31f, 0.27f, 1.0f}; ///< ambient light from below
    float ambient_intensity = 0.55f;                 ///< scale of both ambient colours

    FogMode fog_mode = FogMode::Linear;
    Color fog_color{0.74f, 0.82f, 0.90f, 1.0f};
    float fog_start = 60.0f;   ///< metres from the camera (linear fog)
    float fog_end = 450.0f;    ///< metres from the camera (linear fog)
    float fog_density = 0.01f; ///< per metre (exponential fogs)

    Color sky_top{0.24f, 0.45f, 0.78f, 1.0f};     ///< straight up
    Color sky_horizon{0.74f, 0.82f, 0.90f, 1.0f}; ///< at the horizon
    Color sky_ground{0.42f, 0.40f, 0.37f, 1.0f};  ///< below the horizon
    bool sun_disc = true;                         ///< a bright disc toward the main light

    float shadow_distance = 50.0f; ///< metres from the camera that shadows reach

    /// Frames per second the scene needs at most (a menu whose camera orbits slowly: 30);
    /// 0: no limit beyond the display's rate. The window's main loop reads it.
    int frame_rate_limit = 0;
    /// Frames per second once the player has left the scene alone for a few seconds, or the
    /// window is out of sight (a menu nobody touches: its lights still pulse); 0: no idle limit.
    int idle_frame_rate_limit = 0;
    /// 3D scene resolution while left alone like that, 0.25..1 (never above the quality
    /// level's); 0: the quality level's.
    float idle_render_scale = 0.0f;

    friend bool operator==(const RenderSettings&, const RenderSettings&) = default;
};

/// What one quality level renders with.
struct QualityLevelSettings {
    int shadow_resolution = 1024; ///< pixels per side of the shadow map; 0: no shadows
    /// Multisampling: 0 (off), 2, 4 or 8 (capped by the driver). Software rasterisers get none:
    /// there it costs as much as drawing the frame again.
    int msaa_samples = 0;
    float render_scale = 1.0f;     ///< 3D scene resolution relative to the output, 0.25..1
    float shadow_distance = 50.0f; ///< metres from the camera that shadows reach at most
    int shadow_taps = 1;           ///< filtered shadow lookups per pixel: 1 or 4 (softer edges)
};

struct RenderSystemSettings {
    /// Quality levels kQualityLowest (low) to kQualityHighest (high), picked by
    /// Engine::quality_level().
    std::array<QualityLevelSettings, kQualityLevelCount> quality{
        {{0, 0, 0.75f, 0.0f, 1}, {1024, 0, 1.0f, 40.0f, 1}, {2048, 4, 1.0f, 60.0f, 4}}};
    /// Opaque items at least this wide (metres along X or Z) and less than a quarter as tall
    /// are grounds: drawn after the rest of the opaque scene, which mostly stands on them.
    float ground_width = 150.0f;
    int output_width = 1280; ///< initial output size in pixels (a window sets its own)
    int output_height = 720;
};

} // namespace siren
