#pragma once
// Starts the social SDK and reports an app activation each time the start-up scene loads. Lives
// on an object that persists across scene loads; a second copy (from a reloaded scene) is
// destroyed, yet still reports its activation.
//
// The SDK asks for 1000 frames per second; the game does not take that up: it keeps pacing
// itself to the display, so the menu idles cheaply.

#include "platform/scene/engine.h"

namespace siren {

class FbInit final : public Behaviour {
public:
    /// The one live object.
    inline static Ref<FbInit> instance;

    void on_create() override;
    /// The SDK finished initialising: activates the app, or logs the failure.
    void InitCallback();
    /// The SDK covers (false) or uncovers (true) the game: pauses or resumes game time.
    void OnHideGame(bool isGameShown);
};

} // namespace siren
