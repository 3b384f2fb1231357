#pragma once
// A road without end: its pieces (each `piece_length` long along +Z) are moved ahead of the
// player's car as it leaves them behind, so that the same few pieces carry it for ever.

#include "platform/scene/engine.h"

#include <vector>

namespace siren {

class CarController;

class RoadRecycler final : public Behaviour {
public:
    std::vector<Ref<GameObject>> pieces; ///< placed at z = 0, L, 2L... by the scene
    float piece_length = 100.0f;
    int pieces_behind = 2;     ///< pieces kept behind the player's car
    Ref<GameObject> follower;  ///< optional: moved along with the player's piece (the road's
                               ///< collider, the far ground)
    Ref<CarController> player; ///< when empty: the scene manager's active player car

    void on_fixed_update() override;
    /// How many times a piece was moved ahead.
    int moves() const { return m_moves; }

private:
    int m_moves = 0;
};

} // namespace siren
