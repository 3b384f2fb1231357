#pragma once
// Builds the shader programs of the quality level's draw states ahead while a scene the player
// waits in is shown (see RenderSystem::warm_up_programs): the start-up picture, the loading
// screen, the garage left alone. Never on a scene that is driven.

#include "platform/scene/engine.h"

namespace siren {

class ProgramWarmUp final : public Behaviour {
public:
    /// Time a frame may spend on it; 0: one draw state a frame.
    int microseconds = 0;
    /// Only while the player leaves the scene alone (RenderSystem::idle).
    bool only_when_idle = false;
    /// Game seconds from the scene's start before it begins (the scene's first picture is
    /// shown without delay) and after which it stops (0: never; a hold that ends in a scene
    /// change ends its warm-up a frame early, so the change is not held up).
    float after_seconds = 0.0f;
    float for_seconds = 0.0f;

    void on_start() override;
    void on_update() override;

private:
    double m_started = 0.0;
};

} // namespace siren
