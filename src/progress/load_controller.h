#pragma once
// The start-up scene's controller: waits three seconds, then loads the menu in the background
// with its activation held, and lets it replace the start-up scene once it has loaded.

#include "platform/scene/engine.h"

namespace siren {

class LoadController final : public Behaviour {
public:
    /// Game seconds the start-up scene shows before the menu starts loading.
    static constexpr float kWaitSeconds = 3.0f;

    void on_start() override;

private:
    Routine load_menu();
};

} // namespace siren
