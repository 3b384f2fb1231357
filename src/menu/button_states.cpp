/*
 * ChangeState applies its own flag, then flips it, even when m_State is unset.
 */
#include "menu/button_states.h"

namespace siren {

void ButtonStates::ChangeState() {
    if (m_State)
        m_State->set_active(state);
    else
        engine().log().error("ButtonStates: no object to switch on " + game_object().name());
    state = !state;
}

} // namespace siren
