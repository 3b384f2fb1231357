#pragma once
// The countdown before driving: hides the driving controls, shows "Ready" at 0.2 s and "Go"
// at 1.2 s, and the driving controls at 2.2 s, on game time.

#include "platform/scene/engine.h"

namespace siren {

class StartSemaphore final : public Behaviour {
public:
    Ref<GameObject> ControlsCanvas;

    void on_enable() override;

private:
    Routine semaphore();
    GameObject* child(const char* name) const;
};

} // namespace siren
