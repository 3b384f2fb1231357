#pragma once
// The end countdown's number on the race screen.

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Text;
}

/// Shows the end countdown's number only while a countdown runs.
class EndCountDisplay final : public Behaviour {
public:
    Ref<ui::Text> text;
    void on_late_update() override;
};

} // namespace siren
