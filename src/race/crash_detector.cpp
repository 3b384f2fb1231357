/*
 * Sends solid and trigger contacts through one tag test, so a hurdle counts with either kind of
 * collider.
 */
#include "race/crash_detector.h"

#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "race/car_damage.h"

namespace siren {

void CrashDetector::on_collision_enter(const Collision& collision) {
    touched(*collision.game_object);
}

void CrashDetector::on_trigger_enter(Collider& other) {
    touched(other.game_object());
}

void CrashDetector::touched(GameObject& other) {
    engine().log().info(other.tag());
    // Without a damage counter instance the hit is only logged.
    if (other.compare_tag("HurdleCrash"))
        if (CarDamage* damage = CarDamage::instance.get()) damage->AddDamage();
}

} // namespace siren
