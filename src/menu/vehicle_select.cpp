#include "menu/vehicle_select.h"

#include "platform/prefs/prefs_system.h"
#include "progress/saved_state.h"

#include <algorithm>

namespace siren {

void VehicleSelect::on_start() {
    PrefStore& store = engine().service<PrefStore>();
    const int last = static_cast<int>(cars.size()) - 1;
    // The garage opens on the car the player drives; the stored first car only when that one is
    // not owned (a save from elsewhere, or a car that left the list).
    const int selected = store.get_int(saved_state::kCarSelectedIndex);
    const int stored = selected >= 0 && selected <= last && is_owned(selected)
                           ? selected
                           : store.get_int(saved_state::kFirstShownCar);
    carIndex = std::clamp(stored, 0, std::max(last, 0));
    show_ownership(carIndex);
    InstantiateCars(carIndex);
    on_car_shown.invoke(carIndex);
}

bool VehicleSelect::is_owned(int index) const {
    return engine().service<PrefStore>().get_int(saved_state::is_car_bought(index)) == 1;
}

void VehicleSelect::NextCar() {
    if (carIndex + 1 >= static_cast<int>(cars.size())) return;
    step_to(carIndex + 1);
}

void VehicleSelect::PrevCar() {
    if (carIndex - 1 < 0) return;
    step_to(carIndex - 1);
}

void VehicleSelect::step_to(int index) {
    carIndex = index;
    // All children of the carousel go, not just instantiatedCar, so an object that must survive a
    // step cannot be parented here.
    for (Transform* child : transform().children())
        engine().destroy(child->game_object());
    show_ownership(index);
    InstantiateCars(index);
    on_car_shown.invoke(index);
}

void VehicleSelect::show_ownership(int index) {
    if (is_owned(index)) {
        // Written for owned cars only: browsing past a car not owned leaves the previous selection
        // stored.
        engine().service<PrefStore>().set_int(saved_state::kCarSelectedIndex, index);
        if (buyPanel) buyPanel->set_active(false);
        if (PlayBtn) PlayBtn->set_active(true);
        return;
    }
    if (PlayBtn) PlayBtn->set_active(false);
    // Off and on again: the panel's counter refreshes for the new car even when it was showing.
    if (buyPanel) {
        buyPanel->set_active(false);
        buyPanel->set_active(true);
    }
}

void VehicleSelect::InstantiateCars(int index) {
    if (index < 0 || index >= static_cast<int>(cars.size())) {
        engine().log().error("VehicleSelect: no car " + std::to_string(index));
        return;
    }
    GameObject* car =
        engine().instantiate(cars[static_cast<std::size_t>(index)], Vec3{0.0f}, quat_identity());
    if (!car) return;
    instantiatedCar = car;
    // The car stands where the carousel stands (the stage), facing the carousel's way.
    car->transform().set_parent(&transform(), false);
    car->transform().set_local_rotation(quat_identity());
}

} // namespace siren
