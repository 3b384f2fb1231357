/*
 * Registers a builder that assembles the test car under a given root: physics and controller on
 * the root, collision box and wheels on child objects.
 */
#include "support/test_car.h"

#include "platform/car/car_controller.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/engine.h"

#include <string>

namespace siren::testkit {

void register_test_car(Engine& engine) {
    engine.register_template(std::string(kTestCarTemplate), [](GameObject& root) {
        // Taken from the root, so the callback captures nothing and holds no reference to the
        // registering call's argument.
        Engine& e = root.engine();
        root.set_tag("Player");
        root.add<Rigidbody>().set_mass(kTestCarMass);
        root.add<CarController>();

        GameObject& body = e.create_object("Body", &root.transform());
        body.set_tag("Player");
        // With a height of 1.0 the box spans -0.15 to 0.85 around the root's origin.
        body.transform().set_local_position({0.0f, 0.35f, 0.0f});
        body.add<BoxCollider>().set_size({1.8f, 1.0f, 4.8f});
        e.create_object("Shell", &body.transform());

        GameObject& wheels = e.create_object("Wheels", &root.transform());
        struct Corner {
            const char* name;
            Vec3 position;
        };
        // Offsets are local to Wheels: -x is left and +z is front, giving a 1.56 m track and a
        // 2.70 m wheelbase.
        const Corner corners[] = {{"WheelFL", {-0.78f, 0.05f, 1.35f}},
                                  {"WheelFR", {0.78f, 0.05f, 1.35f}},
                                  {"WheelRL", {-0.78f, 0.05f, -1.35f}},
                                  {"WheelRR", {0.78f, 0.05f, -1.35f}}};
        for (const Corner& c : corners) {
            GameObject& w = e.create_object(c.name, &wheels.transform());
            w.transform().set_local_position(c.position);
            w.add<WheelCollider>();
            GameObject& pivot = e.create_object("Pivot", &w.transform());
            e.create_object("Tyre", &pivot.transform());
        }
    });
}

} // namespace siren::testkit
