#pragma once
// A text that pulses: its scale grows to growthBound and shrinks to shrinkBound by approachSpeed
// per frame (so the pulse follows the frame rate), each phase landing exactly on its bound. The
// pulse starts on creation and ends for good when the object is deactivated or destroyed.

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Text;
}

class GrowAndShrink final : public Behaviour {
public:
    float approachSpeed = 0.02f; ///< scale ratio per frame, > 0
    float growthBound = 2.0f;
    float shrinkBound = 0.5f;
    float currentRatio = 1.0f;
    Ref<ui::Text> text;
    std::uint64_t routine = 0;
    bool keepGoing = true;

    /// Finds the text on this object and starts the pulse. Equal bounds or a speed that is not
    /// positive would never wait between phases: the pulse does not start then (logged).
    void on_create() override;

private:
    Routine pulse();
    void approach(float bound);
};

} // namespace siren
