#pragma once
// The end screen's result line.

#include "platform/scene/engine.h"

namespace siren {

namespace ui {
class Graphic;
class Text;
} // namespace ui

/// Fills the end screen's result line (stars and time) when the end screen appears.
class EndScreenResults final : public Behaviour {
public:
    Ref<ui::Graphic> stars[3]; ///< lit gold for each star earned
    Ref<ui::Text> time;
    Ref<GameObject> reward; ///< the "+1000" (optional): hidden after a replay, which pays nothing
    void on_enable() override;
};

} // namespace siren
