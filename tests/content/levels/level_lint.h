#pragma once
// Drivability checks for the shipped levels, beyond what the loader validates: an independent
// estimate, from simple physics, that the police sedan following a level's driving line can make
// every jump, hold every turn and reach every checkpoint, and that the level keeps the content
// rules (straight start, finish on solid road, fail volumes under the track, checkpoints about
// every 100 m, run-up room after every checkpoint). The autopilot in CI proves the levels for
// real; this catches a broken level in milliseconds and says where.

#include "content/levels/level_data.h"

#include <optional>
#include <string>
#include <vector>

namespace siren::lint {

/// The car and the rules the levels are designed for. Speeds in m/s unless noted.
struct LintSettings {
    float gravity = 9.81f; ///< m/s^2
    /// Gravity on the car in the air, in g, that the gaps and landings are sized for: the level
    /// cars carry a gravity aid that makes it 1.9 g on ramp levels. Gaps are sized for it
    /// (short case: a 30 % shorter range) and landings for a faster launch (long case).
    float jump_gravity_factor = 1.9f;
    float max_gap_share = 0.7f; ///< a gap may use this much of the estimated range
    float overshoot_speed_factor = 1.1f;
    float landing_drop = 1.0f;      ///< a landing is level with the lip or this much lower (m)
    float min_ramp_degrees = 10.0f; ///< jump ramps
    float max_ramp_degrees = 20.0f;
    float friction = 0.8f;    ///< tyre grip for turns: v <= sqrt(mu g r)
    float accel0 = 4.69f;     ///< m/s^2 at rest: a(v) = a0 (1 - (v / top)^2), 0-100 km/h in 7 s
    float top_speed = 43.6f;  ///< 157 km/h
    float brake = 6.0f;       ///< m/s^2 the line may ask for
    float half_width = 0.9f;  ///< half the car's width (m)
    float edge_margin = 0.3f; ///< room kept to a piece's edge beyond the car (m)
    float hurdle_clearance = 1.4f; ///< from the line to a hurdle's footprint (m)
    float marker_clearance = 2.5f; ///< from the line to an obstacle marker (m)
    float straight_start = 30.0f;  ///< straight line from the spawn (m)
    float min_length = 150.0f;
    float max_length = 2000.0f;
    float max_checkpoint_spacing = 200.0f; ///< along the line between respawn places (m)
    float sample_step = 0.5f;              ///< m
};

struct Jump {
    float at = 0.0f;      ///< distance along the line of the lip (m)
    float gap = 0.0f;     ///< m
    float speed = 0.0f;   ///< target at the lip (m/s)
    float degrees = 0.0f; ///< ramp angle
    float range = 0.0f;   ///< estimated range at the jump gravity (m)
};

struct LintReport {
    std::vector<std::string> problems; ///< empty: the level passes
    float line_length = 0.0f;          ///< m
    float estimated_time = 0.0f;       ///< s, from rest along the line
    std::vector<Jump> jumps;
};

/// Highest surface of any piece under (x, z) met by a ray going down from `from_y` for at most
/// `depth` metres; empty when the ray meets nothing. A ray that starts inside a piece meets it at
/// from_y.
std::optional<float> surface_below(const LevelData& level, float x, float z, float from_y,
                                   float depth, const TrackPiece** hit = nullptr);

LintReport lint_level(const LevelData& level, const LintSettings& settings = {});

} // namespace siren::lint
