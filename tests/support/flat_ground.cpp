/*
 * Builds the ground as one box centred at y = -0.5, so that half its 1 m thickness brings the top
 * to y = 0.
 */
#include "support/flat_ground.h"

#include "platform/physics/box_collider.h"
#include "platform/scene/engine.h"

namespace siren::testkit {

GameObject& make_flat_ground(Engine& engine, float size) {
    GameObject* ground = nullptr;
    engine.build([&] {
        ground = &engine.create_object("Ground");
        ground->transform().set_position({0.0f, -0.5f, 0.0f});
        ground->add<BoxCollider>().set_size({size, 1.0f, size});
    });
    return *ground;
}

} // namespace siren::testkit
