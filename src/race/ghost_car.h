#pragma once
// The ghost: a translucent car that drives the level's best run beside the player. It is only
// a picture: it has no collider, casts no shadow, makes no sound and never touches the
// simulation. Its pose comes from the best run's pose track (samples a fixed number of physics
// steps apart from the scene's first step), read at the physics step the scene being driven has
// reached: both runs start their race clocks at the same step, so the ghost leaves the grid with
// the player's car and arrives at the finish when the best run did.
//
// Between two samples the position follows a Catmull-Rom curve through the samples around them
// (smooth over jumps and bends at 10 samples a second) and the rotation a spherical
// interpolation. A respawn in the best run is not smoothed: the ghost is put down at the new
// place. The run's own respawn marks say where (however short the way back to the checkpoint);
// a jump between two samples larger than a car could drive counts as one too.

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/scene/engine.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace siren {

class Material;
class Renderer;

/// One sample of a run's pose track: the car's world position (metres) and rotation.
struct GhostPose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

struct GhostCarSettings {
    /// The ghost's colour; its alpha is the ghost's opacity when seen from afar.
    Color color{0.62f, 0.86f, 1.0f, 0.5f};
    /// Fully transparent this close to the camera (metres) and fully shown from `fade_far` on,
    /// so a ghost that overlaps the camera never fills the screen.
    float fade_near = 2.0f;
    float fade_far = 6.0f;
    /// Samples further apart than this (metres) are a respawn: no curve between them.
    float teleport_metres = 30.0f;
};

class GhostCar final : public Behaviour {
public:
    /// The best run's pose track: sample k is the pose at the end of the scene's physics step
    /// k * (sample_seconds / fixed step), counted from 0.
    std::vector<GhostPose> track;
    /// Seconds between two samples of `track` (0.1 for 10 samples a second); above 0.
    float sample_seconds = 0.1f;
    /// The samples of `track` taken first after a respawn of the best run (ascending): no curve
    /// from the sample before each.
    std::vector<std::uint32_t> respawns;
    /// The translucent material of every part of the ghost (its alpha is set each frame).
    std::shared_ptr<Material> material;
    /// What draws the ghost: switched off while the ghost is wholly faded out (near the camera
    /// it would cover much of the picture with nothing to see, and its depth would still hide
    /// the translucent things behind it).
    Ref<Renderer> shape;
    GhostCarSettings settings;

    /// Places the ghost at the step the scene has reached.
    void on_late_update() override;

    /// The pose at `seconds` on a track sampled every `sample_seconds`: the first sample before
    /// 0, the last after the end, interpolated between (see the banner). An empty track gives
    /// the default pose. `teleport_metres` as in GhostCarSettings, `respawns` as the field.
    static GhostPose pose_at(std::span<const GhostPose> track, float sample_seconds, float seconds,
                             float teleport_metres = 30.0f,
                             std::span<const std::uint32_t> respawns = {});

    /// Seconds from the end of the scene's first physics step to the end of its last one: the
    /// moment the cars' poses (and so the ghost's) are at this frame.
    float clock_seconds() const;
};

} // namespace siren
