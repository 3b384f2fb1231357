#pragma once

#include <cstdint>

namespace siren {

/// The engine's clocks for the current frame. Game time is scaled by `time_scale`; real time
/// is not. Inside a physics step `delta_time` reads the fixed step.
struct FrameTime {
    float time_scale = 1.0f;
    float delta_time = 0.0f;          ///< game seconds of this frame (or of the physics step)
    float unscaled_delta_time = 0.0f; ///< real seconds of this frame
    float fixed_delta_time = 0.02f;   ///< game seconds per physics step (50 Hz)
    double time = 0.0;                ///< game seconds since the engine started
    double unscaled_time = 0.0;       ///< real seconds since the engine started
    std::uint64_t frame_count = 0;    ///< frames completed before this one
    float fixed_alpha = 0.0f;         ///< fraction of a physics step left over, for interpolation
    bool in_fixed_step = false;
};

} // namespace siren
