// The highway's far traffic drawn plain: which cars are plain at which distance, and a real
// frame of the sunny highway drawn both ways on an offscreen OpenGL context.

#include "content/highway/traffic_car.h"
#include "platform/render/offscreen_gl_context.h"
#include "platform/render/render_system.h"
#include "platform/scene/transform.h"
#include "progress/saved_state.h"
#include "support/game_context.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace siren {
namespace {

std::size_t body_triangles(GameObject& car) {
    Transform* body = car.transform().find("Body");
    const auto* r = body ? body->game_object().get<MeshRenderer>() : nullptr;
    return r && r->mesh() ? r->mesh()->triangle_count() : 0;
}

TEST(TrafficDetail, ACarGoesPlainBeyondTheFarDistanceAndBackInFullOnlyWithinTheNearOne) {
    testkit::GameContext game; // the physics world the cars' bodies want
    Engine& engine = game.engine;
    GameObject& camera = engine.create_object("Camera");
    GameObject& traffic = engine.create_object("Traffic");
    auto& detail = traffic.add<TrafficDetail>();
    detail.camera = camera;
    GameObject& car = build_traffic_car(engine, traffic.transform(), 0, &detail);
    GameObject& van = build_traffic_car(engine, traffic.transform(), 3, &detail); // index 3: a van
    engine.step(1.0f / 60.0f);
    const std::size_t full = body_triangles(car);
    ASSERT_GT(full, 100u) << "a rounded body";
    // Metres along the road, one after the other: each drive keeps what came before.
    struct Case {
        float z;
        bool plain;
    };
    const Case drive[] = {{10.0f, false}, {59.0f, false}, {61.0f, true},  {300.0f, true},
                          {57.0f, true},  {54.0f, false}, {58.0f, false}, {-70.0f, true}};
    for (const Case& c : drive) {
        car.transform().set_position({3.5f, 0.0f, c.z});
        van.transform().set_position({-3.5f, 0.0f, c.z});
        engine.step(1.0f / 60.0f);
        EXPECT_EQ(body_triangles(car) < full, c.plain) << "car at " << c.z << " m";
        EXPECT_EQ(detail.plain_cars(), c.plain ? 2 : 0) << "at " << c.z << " m";
        // Every part follows: wheels, cabin, glass or the van's box; the lamps stay.
        for (GameObject* o : {&car, &van})
            for (Transform* part : o->transform().children()) {
                const auto* r = part->game_object().get<MeshRenderer>();
                ASSERT_NE(r, nullptr);
                const std::size_t tris = r->mesh()->triangle_count();
                if (part->game_object().name().find("Light") != std::string::npos)
                    EXPECT_EQ(tris, 12u) << part->game_object().name();
                else if (c.plain)
                    EXPECT_LE(tris, 24u) << part->game_object().name() << " at " << c.z;
                else
                    EXPECT_GT(tris, 24u) << part->game_object().name() << " at " << c.z;
            }
    }
    // Without a camera every car is drawn in full.
    detail.camera = nullptr;
    engine.step(1.0f / 60.0f);
    EXPECT_EQ(detail.plain_cars(), 0);
    EXPECT_EQ(body_triangles(car), full);
}

// Drawn at 1280 x 720 as the game is: the same moment of the sunny highway with the far cars
// plain and with every car in full. With SIREN_SHOTS set (a folder), both are saved there.
TEST(TrafficDetail, PlainFarCarsGiveThePictureOfFullOnes) {
    std::string error;
    auto context = OffscreenGlContext::create(&error);
    ASSERT_TRUE(context) << "cannot create an OpenGL 3.3 context: " << error;
    testkit::GameContext game;
    Engine& e = game.engine;
    RenderSystem& render = e.service<RenderSystem>();
    auto gl = create_gl_backend(e.log());
    ASSERT_TRUE(gl.backend) << gl.error;
    auto headless = render.set_backend(std::move(gl.backend));
    render.set_drawing(true);
    render.set_output_size(1280, 720);
    e.set_quality_level(1);
    game.load(scene_names::kHighwaySunny);
    game.simulate(5.0f);
    auto* detail = e.find("Traffic")->get<TrafficDetail>();
    ASSERT_NE(detail, nullptr);

    e.set_time_scale(0.0f); // the same moment, drawn again
    PixelImage plain, full;
    e.step(1.0f / 60.0f);
    e.step(1.0f / 60.0f);
    const int plain_cars = detail->plain_cars();
    EXPECT_GE(plain_cars, 10) << "most of the traffic is far ahead";
    const long long plain_triangles = render.backend().stats().triangles;
    ASSERT_TRUE(render.read_pixels(plain));
    detail->far_distance = detail->near_distance = 1.0e6f;
    e.step(1.0f / 60.0f);
    e.step(1.0f / 60.0f);
    EXPECT_EQ(detail->plain_cars(), 0);
    const long long full_triangles = render.backend().stats().triangles;
    ASSERT_TRUE(render.read_pixels(full));
    EXPECT_EQ(render.backend().stats().errors, 0);
    if (const char* dir = std::getenv("SIREN_SHOTS"); dir && *dir) {
        EXPECT_TRUE(save_png(plain, std::string(dir) + "/far-traffic-plain.png"));
        EXPECT_TRUE(save_png(full, std::string(dir) + "/far-traffic-full.png"));
    }
    // Each plain car saves some 750 triangles of the view.
    EXPECT_LT(plain_triangles, full_triangles - 500LL * plain_cars);
    ASSERT_EQ(plain.width, full.width);
    ASSERT_EQ(plain.height, full.height);
    int off = 0, far_off = 0, worst = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const auto a = plain.at(x, y), b = full.at(x, y);
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(int(a[c]) - int(b[c])));
            worst = std::max(worst, d);
            off += d > 8 ? 1 : 0;
            far_off += d > 48 ? 1 : 0;
        }
    // A far car is a few dozen pixels; its rounded edges, under a pixel wide, are what differs.
    EXPECT_LT(off, 400) << "pixels more than 8/255 off, of 921,600 (worst " << worst << ")";
    EXPECT_LT(far_off, 60) << "pixels more than 48/255 off (worst " << worst << ")";
    render.set_backend(std::move(headless));
}

} // namespace
} // namespace siren
