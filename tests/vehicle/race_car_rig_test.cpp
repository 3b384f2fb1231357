// The game's own cars and level scene carry the vehicle behaviours the way they are meant to:
// the body's motion on every car's visual body, the camera's anchors, the light bar's pulse, the
// view button, and a skinned prop whose collider is baked.

#include "content/police_car.h"
#include "content/race_camera.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/ui/button.h"
#include "progress/saved_state.h"
#include "race/spawn_level.h"
#include "support/game_context.h"
#include "vehicle/camera_controller.h"
#include "vehicle/color_change.h"
#include "vehicle/qob_chassis.h"
#include "vehicle/skinned_collider.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

TEST(RaceCarRig, EveryCarTemplateHasItsBodyMotionViewAnchorsAndFlashingLights) {
    testkit::GameContext game;
    Engine& engine = game.engine;
    for (int i = 0; i < kPoliceCarCount; ++i) {
        SCOPED_TRACE(testing::Message() << "car " << i);
        CarController* car = engine.service<CarSceneManager>().spawn(
            engine.load_template(SpawnLevel::car_template_path(i)),
            {40.0f * static_cast<float>(i), 50.0f, 0.0f}, quat_identity());
        ASSERT_NE(car, nullptr);
        GameObject& root = car->game_object();
        std::vector<QOBChassis*> bodies;
        root.get_all_in_children(bodies);
        ASSERT_EQ(bodies.size(), 1u);
        QOBChassis& body = *bodies[0];
        // The visual body is a grandchild of the root with the rigid body.
        ASSERT_NE(body.transform().parent(), nullptr);
        EXPECT_EQ(body.transform().parent()->parent(), &root.transform());
        EXPECT_NE(root.get<Rigidbody>(), nullptr);
        // Its wheel models are four different objects, each below the matching wheel's pivot.
        const Ref<GameObject>* models[] = {&body.WheelFL, &body.WheelFR, &body.WheelRL,
                                           &body.WheelRR};
        for (std::size_t w = 0; w < 4; ++w) {
            ASSERT_TRUE(*models[w]) << "wheel " << w;
            EXPECT_TRUE(models[w]->get()->transform().is_child_of(car->wheels()[w]->transform()));
        }
        // The car leaves steering and spinning the models to the body.
        EXPECT_FALSE(car->settings().visual_steer);
        EXPECT_FALSE(car->settings().visual_spin);
        for (const char* anchor : kCarViewAnchors)
            EXPECT_NE(root.transform().find(anchor), nullptr) << anchor;
        std::vector<colorChange*> lights;
        root.get_all_in_children(lights);
        ASSERT_EQ(lights.size(), 2u);
        for (const colorChange* light : lights) {
            // Red and blue, one each way round.
            EXPECT_GT(std::max(light->color01.r, light->color02.r), 0.9f);
            EXPECT_GT(std::max(light->color01.b, light->color02.b), 0.9f);
        }
        EXPECT_NE(lights[0]->color01.r, lights[1]->color01.r);
    }
}

TEST(RaceCarRig, TheLevelSceneHasTheViewButtonAndABakedStartBanner) {
    testkit::GameContext game;
    Engine& engine = game.engine;
    game.load("RampsScene");
    game.simulate(5.0f); // past the countdown: the driving controls show
    CarController* car = engine.service<CarSceneManager>().active_car();
    ASSERT_NE(car, nullptr);
    auto* camera = engine.find_object_of_type<CameraController>();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->views.size(), 4u);
    for (const Ref<GameObject>& v : camera->views)
        EXPECT_TRUE(v->transform().is_child_of(car->transform()));
    EXPECT_EQ(camera->view_index(), 0);

    GameObject* view = engine.find("ControlsCanvas/UiCanvas/View");
    ASSERT_NE(view, nullptr);
    view->get<ui::Button>()->on_click.invoke();
    EXPECT_EQ(camera->view_index(), 1);
    EXPECT_EQ(game.store.get_int(saved_state::kCameraView), 1);

    // The banner's cloth: drawn, and its collider has the drawn pose.
    auto* baked = engine.find_object_of_type<skinnedCollider>();
    ASSERT_NE(baked, nullptr);
    GameObject& cloth = baked->game_object();
    ASSERT_NE(cloth.get<SkinnedMeshRenderer>(), nullptr);
    ASSERT_NE(cloth.get<MeshCollider>(), nullptr);
    ASSERT_NE(cloth.get<MeshCollider>()->shared_mesh(), nullptr);
    EXPECT_EQ(cloth.get<MeshCollider>()->shared_mesh()->triangle_count(),
              baked->bakedMesh->triangle_count());
    EXPECT_GT(baked->bakedMesh->triangle_count(), 0u);
    // A ball thrown along the road at the cloth's height meets it.
    const Vec3 middle = cloth.transform().transform_point(baked->bakedMesh->bounds().center());
    RaycastHit hit;
    ASSERT_TRUE(engine.service<PhysicsWorld>().sphere_cast(middle - Vec3(0.0f, 0.0f, 6.0f), 0.2f,
                                                           kForward, 12.0f, hit));
    EXPECT_EQ(hit.collider, cloth.get<MeshCollider>());
}

} // namespace
} // namespace siren
