#pragma once
// A button that shows and hides an object: the first press shows it, the next hides it, and so
// on, whatever the object's state in the scene was.

#include "platform/scene/engine.h"

namespace siren {

class ButtonStates final : public Behaviour {
public:
    Ref<GameObject> m_State;

    void on_start() override { state = true; }
    /// Shows m_State on odd presses, hides it on even ones.
    void ChangeState();

private:
    bool state = true;
};

} // namespace siren
