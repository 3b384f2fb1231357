#pragma once
// A pulsing light: the drawn object's own material colour and emission go from `color01` to
// `color02` and back every two seconds of game time, so every pulsing object is in step.

#include "platform/core/color.h"
#include "platform/scene/engine.h"

namespace siren {

class Renderer;

class colorChange final : public Behaviour {
public:
    Color color01; ///< the colour at whole even seconds of game time
    Color color02; ///< the colour at whole odd seconds

    /// One step of the pulse: p = 1 - |(t mod 2) - 1| for the game time t in seconds, and the
    /// renderer's own material gets colour and emission color01 + (color02 - color01) x p. Does
    /// nothing without a renderer on the object.
    void changeColor();
    void on_update() override { changeColor(); }

private:
    Ref<Renderer> m_renderer;
};

} // namespace siren
