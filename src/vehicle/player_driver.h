#pragma once
// The player's driving from the keyboard and the gamepad.

#include "platform/scene/engine.h"

namespace siren {

class TouchDrivePanel;

/// Feeds the player's driving input (keyboard, gamepad) to the active player car while the
/// driving controls are shown. While a button of the on-screen touch panel is held the panel
/// drives instead; the autopilot, when present, drives instead of both.
class PlayerDriver final : public Behaviour {
public:
    Ref<GameObject> controls;   ///< the driving controls; input counts only while they are active
    Ref<TouchDrivePanel> touch; ///< the on-screen driving buttons, when there are any
    void on_start() override;
    void on_update() override;

private:
    bool m_autopilot = false;
};

} // namespace siren
