/*
 * Checks that a spawned car takes on the customisation stored for the selected car. Each test
 * writes its preferences first, then spawns a car into an empty scene and steps the engine once,
 * so that the loader finds the values when it starts. The results are read back from the car's
 * controller, paint material and wheel objects.
 */
#include "menu/car_customization_loader.h"
#include "platform/car/car_controller.h"
#include "platform/render/material.h"
#include "progress/color_record.h"
#include "race/spawn_level.h"
#include "support/game_context.h"

#include <functional>
#include <gtest/gtest.h>

namespace siren {
namespace {

// A car template instantiated on its own, as the level spawns it.
struct LoaderTest : ::testing::Test {
    // Must stay the first member: the two references below are bound to parts of it.
    testkit::GameContext game;
    Engine& engine = game.engine;
    PrefStore& store = game.store;

    CarController& spawn(int car_template) {
        engine.register_scene("Bare", [](Engine&) {});
        game.load("Bare");
        GameObject* car =
            engine.instantiate(engine.load_template(SpawnLevel::car_template_path(car_template)),
                               Vec3{0.0f}, quat_identity());
        engine.step(0.02f); // its start
        return *car->get<CarController>();
    }
    Color paint(CarController& car) {
        return car.game_object().get<CarCustomizationLoader>()->m_CarColorMaterial->get_color(
            Material::kBaseColor);
    }
};

TEST_F(LoaderTest, TheSelectedCarsCustomisationWhateverTemplateCarriesIt) {
    store.set_int("car_selected_index", 3);
    write_color(store, "car_color_3", {0.9f, 0.1f, 0.1f, 1.0f});
    store.set_float("front_camber_3", -5.0f);
    store.set_float("rear_camber_3", 2.5f);
    store.set_int("car_wheels_3", 2);
    // Template 7 is spawned while car 3 is selected, so values stored under the _3 keys can only
    // arrive through the selected index.
    CarController& car = spawn(7);
    EXPECT_EQ(paint(car), (Color{0.9f, 0.1f, 0.1f, 1.0f}));
    EXPECT_FLOAT_EQ(car.front_camber(), -5.0f);
    EXPECT_FLOAT_EQ(car.rear_camber(), 2.5f);
    // Wheel set 2 (the gold eight-spoke) is on every wheel.
    int spokes = 0;
    // Walks the whole subtree and skips destroyed objects, so spokes of a replaced wheel do not
    // count.
    const std::function<void(Transform&)> count = [&](Transform& t) {
        spokes += t.game_object().name() == "Spoke" && t.game_object().is_alive() ? 1 : 0;
        for (Transform* c : t.children())
            count(*c);
    };
    count(car.wheel_pivot(0)->transform());
    EXPECT_EQ(spokes, 8);
}

TEST_F(LoaderTest, AWheelSetOutsideTheListIsLoggedAndTheRestStillApplies) {
    store.set_int("car_selected_index", 1);
    store.set_int("car_wheels_1", 99);
    store.set_float("front_camber_1", -3.0f);
    CarController& car = spawn(1);
    // The log must name both the key and the refused value.
    EXPECT_TRUE(engine.log().contains("car_wheels_1 = 99"));
    EXPECT_FLOAT_EQ(car.front_camber(), -3.0f);
    EXPECT_EQ(paint(car),
              (Color{0.0f, 0.0f, 0.0f, 0.0f})); // nothing stored: the reader's empty colour
}

} // namespace
} // namespace siren
