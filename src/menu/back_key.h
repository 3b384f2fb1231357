#pragma once
// The back key (Escape, or the gamepad's B) as an event a screen binds a handler to.

#include "platform/scene/engine.h"
#include "platform/ui/ui_event.h"

namespace siren {

/// Invokes `on_back` when the back key goes down.
class BackKey final : public Behaviour {
public:
    ui::UiEvent<> on_back;
    void on_update() override;
};

} // namespace siren
