/*
 * Pushes the body along the world's gravity in each physics step, scaled by a gameplay type; a
 * stored type changed after the start is not picked up.
 */
#include "vehicle/car_gravity.h"

#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/prefs_system.h"
#include "progress/saved_state.h"

namespace siren {

float CarGravity::factor(int gameplay_type) {
    return gameplay_type != 0 ? 1.0f : 0.9f;
}

Vec3 CarGravity::extra_force(Vec3 gravity, float mass, int gameplay_type) {
    // For 1000 kg under 9.81 m/s², type 0 adds 8829 N and any other type 9810 N.
    return gravity * mass * factor(gameplay_type);
}

void CarGravity::on_create() {
    rigidbody = game_object().get<Rigidbody>();
}

void CarGravity::on_start() {
    gameplayType = engine().service<PrefStore>().get_int(saved_state::kGameplayType);
}

void CarGravity::on_fixed_update() {
    if (!rigidbody) return;
    const PhysicsWorld* world = engine().find_service<PhysicsWorld>();
    if (!world) return;
    rigidbody->add_force(extra_force(world->gravity(), rigidbody->mass(), gameplayType),
                         ForceMode::Force);
}

} // namespace siren
