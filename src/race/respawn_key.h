#pragma once
// The reset key: R on the keyboard or a gamepad button asks for the same respawn as a paid
// continue, for a car that is stuck, upside down or off the line. It costs nothing: on ramp
// levels the car goes back to its last checkpoint, on bump levels the level restarts.

#include "platform/input/gamepad.h"
#include "platform/input/key.h"
#include "platform/scene/engine.h"

namespace siren {

class EndLevelScript;
class RewardedAds;

struct RespawnKeySettings {
    Key key = Key::R;
    GamepadButton button = GamepadButton::Back; ///< the gamepad's Y steps the camera views
};

class RespawnKey final : public Behaviour {
public:
    RespawnKeySettings settings;
    Ref<RewardedAds> rewarded;       ///< the fail screen, whose Respawn is asked for
    Ref<GameObject> drivingControls; ///< the key works only while these are shown
    Ref<EndLevelScript> level;       ///< and only until the level has ended (optional)

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    /// A press of the key or the button while driving: rewarded's Respawn.
    void on_update() override;
};

} // namespace siren
