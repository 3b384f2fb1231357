#pragma once
// The countdown before driving: hides the driving controls, shows "Ready" at 0.2 s and "Go"
// at 1.2 s, and the driving controls at 2.2 s, on game time.

#include "platform/scene/engine.h"

namespace siren {

class StartSemaphore final : public Behaviour {
public:
    Ref<GameObject> ControlsCanvas;

    /// Game seconds from the countdown's start to the driving controls (0.2 + 1 + 1). The race
    /// starts at the physics step this far into the level scene, whatever the frame rate.
    static constexpr float kControlsSeconds = 2.2f;

    /// Asserts the references the scene wires (see Component::check_wiring).
    void check_wiring() const override;
    void on_enable() override;

private:
    Routine semaphore();
    GameObject* child(const char* name) const;
};

} // namespace siren
