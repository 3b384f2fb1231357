/*
 * Runs the countdown as a coroutine: on_enable hides three children of the controls canvas, then
 * semaphore shows them one by one between waits.
 */
#include "race/start_semaphore.h"

#include "platform/core/assert.h"
namespace siren {

void StartSemaphore::check_wiring() const {
    SIREN_ASSERT(ControlsCanvas, "StartSemaphore: the controls canvas is not set");
}

GameObject* StartSemaphore::child(const char* name) const {
    if (!ControlsCanvas) return nullptr;
    Transform* t = ControlsCanvas->transform().find(name);
    return t ? &t->game_object() : nullptr;
}

void StartSemaphore::on_enable() {
    if (!ControlsCanvas) {
        engine().log().error("StartSemaphore: the controls canvas is not set");
        return;
    }
    for (const char* name : {"UiCanvas", "Go", "Ready"})
        if (GameObject* o = child(name)) o->set_active(false);
    start_routine(semaphore());
}

Routine StartSemaphore::semaphore() {
    // The waits add up to 2.2 s, the value of kControlsSeconds, so the two must change together.
    co_await WaitSeconds{0.2f};
    // Children are looked up after each wait; a missing one skips its step without shifting the
    // others.
    if (GameObject* o = child("Ready")) o->set_active(true);
    co_await WaitSeconds{1.0f};
    if (GameObject* o = child("Go")) o->set_active(true);
    co_await WaitSeconds{1.0f};
    if (GameObject* o = child("UiCanvas")) o->set_active(true);
}

} // namespace siren
