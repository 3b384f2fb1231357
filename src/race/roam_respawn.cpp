/*
 * When the player's car enters the volume, this finds the car's root, picks a destination, moves
 * the car there and takes away its motion. The score keeper is told last, and it closes the streak
 * only after its own delay.
 */
#include "race/roam_respawn.h"

#include "platform/car/car_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "race/check_point.h"
#include "race/score_creator.h"

#include <vector>

namespace siren {

void RoamRespawn::on_trigger_enter(Collider& other) {
    if (other.game_object().tag() != "Player") return;
    // The collider that touches volumes sits below the car's root.
    Transform* t = &other.transform();
    CarController* car = nullptr;
    for (; t && !car; t = t->parent())
        car = t->game_object().get<CarController>();
    if (!car) return;
    std::vector<CheckPoint*> checkpoints;
    engine().find_objects_of_type(checkpoints);
    const CheckPoint* last = nullptr;
    // Checkpoints may come in any order, so the highest passed number decides; passed 2 and 5 give
    // 5.
    for (const CheckPoint* c : checkpoints)
        if (c->passed && (!last || c->number > last->number)) last = c;
    const Transform* to = last ? &last->transform() : start ? &start->transform() : nullptr;
    if (!to) {
        engine().log().error("RoamRespawn: no checkpoint passed and no start set");
        return;
    }
    // One metre of height lets the car settle onto its wheels instead of starting inside the road.
    car->transform().set_position(to->position() + Vec3{0.0f, 1.0f, 0.0f});
    car->transform().set_rotation(to->rotation());
    // Moving the transform does not stop the body, which would otherwise carry its falling speed
    // along.
    if (Rigidbody* rb = car->rigidbody()) {
        rb->set_velocity({0.0f, 0.0f, 0.0f});
        rb->set_angular_velocity({0.0f, 0.0f, 0.0f});
    }
    if (score) score->StopScore();
    ++respawns;
    engine().log().info("Back on the road");
}

} // namespace siren
