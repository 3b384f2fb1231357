#pragma once
// The fall rule of a level: the player's car has left the track for good when its body is more
// than a metre below the track's surface. Over a piece of the track (a road with its verges, a
// ramp, a platform, a plank) that is below the surface of every piece it is over; beside the
// track, or over a gap, below the lowest surface within `reach` metres, so that a car in the air
// over a jump's gap, above the lower landing ahead, is not below the track. One or two wheels on
// the verge, or a corner cut over it, keep the body on the verge's level: no fall. A car far
// from the level's track is not this level's to judge (the solid ground's fail volume,
// PlayerReposition, catches a car that rests on the ground under the level).

#include "platform/core/math.h"
#include "platform/scene/engine.h"

#include <vector>

namespace siren {

/// One piece's top as the fall rule sees it: a box (or a ramp's wedge, rising along its +Z)
/// whose bottom face is centred at the piece's origin.
struct FallSurface {
    Ref<GameObject> piece;
    Vec3 size{1.0f};          ///< width, height (a ramp's high end), length (m)
    float side_margin = 0.0f; ///< m beside it that count as on it (a road's verges)
    bool wedge = false;       ///< a ramp: its top rises from 0 at -Z to size.y at +Z
};

class FallWatch final : public Behaviour {
public:
    std::vector<FallSurface> surfaces;
    Ref<GameObject> canvasFail; ///< the fail screen to open (as PlayerReposition)
    float below = 1.0f;         ///< m under the track's surface that is a fall
    float reach = 25.0f;        ///< m beside the track within which a piece counts as near
    int falls = 0;              ///< falls seen (diagnostics and the tests)

    void on_fixed_update() override;
    /// True when a car body at `body` (world) has left the track by the rule above.
    bool below_track(Vec3 body);

private:
    struct Frame {
        Mat4 to_local{1.0f};
        Vec3 size{1.0f};
        float side_margin = 0.0f;
        bool wedge = false;
    };
    void cache();
    std::vector<Frame> m_frames;
    bool m_cached = false;
    bool m_fallen = false; ///< the fall is told once, until the car is back on the track
};

} // namespace siren
