/*
 * Polls the input service on each update and forwards the press.
 */
#include "menu/back_key.h"

#include "platform/input/input.h"

namespace siren {

void BackKey::on_update() {
    if (engine().service<Input>().back_down()) on_back.invoke();
}

} // namespace siren
