#include "progress/load_controller.h"

#include "progress/saved_state.h"

namespace siren {

void LoadController::on_start() {
    start_routine(load_menu());
}

Routine LoadController::load_menu() {
    co_await WaitSeconds{kWaitSeconds};
    const auto load = engine().load_scene_async(scene_names::kMenu);
    load->set_allow_scene_activation(false);
    while (!load->is_done() && !load->failed()) {
        // The engine reports exactly 0.9 for a finished load that waits for activation.
        if (load->progress() == 0.9f) load->set_allow_scene_activation(true);
        co_await NextFrame{};
    }
}

} // namespace siren
