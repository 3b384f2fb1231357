// The start-up screen at the sizes and shapes of the screens the game runs on: the two lamps
// of the light bar stand clear of the title and its line.

#include "content/screens/start_up_screen_builder.h"
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "progress/saved_state.h"
#include "support/game_context.h"

#include <cmath>
#include <gtest/gtest.h>

namespace siren {
namespace {

// Projects both lamps to screen pixels by hand and compares them with the laid-out labels. The
// sizes run from 4:3 (800 x 600) to wider than 2:1 (1560 x 720), because the lamps and the text
// move differently as the shape changes.
TEST(StartUpScreen, TheLampsStandClearOfTheTitleAtEverySize) {
    testkit::GameContext game;
    game.load(scene_names::kBoot);
    Engine& e = game.engine;
    auto& ui = e.service<ui::UiSystem>();
    Camera* camera = e.find("Camera")->get<Camera>();
    ASSERT_NE(camera, nullptr);
    const Vec2 sizes[] = {{1280, 720}, {800, 600}, {1560, 720}, {2560, 1440}, {1024, 768}};
    for (const Vec2 size : sizes) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        ui.set_screen_size(size);
        // A frame must run after the new size is set, before the label rects are read.
        e.step(1.0f / 60.0f);
        const Mat4 to_clip = camera->projection_matrix(size.x / size.y) * camera->view_matrix();
        // Half the height of the view at distance 1; the field of view is in degrees.
        const float tan_half = std::tan(camera->field_of_view * 0.5f * kDegToRad);
        for (const char* lamp : {"GlowRed", "GlowBlue"}) {
            const Vec3 centre = e.find(lamp)->transform().position();
            const Vec4 clip = to_clip * Vec4(centre, 1.0f);
            // Both the position and the radius are divided by w, so it must be positive.
            ASSERT_GT(clip.w, 0.0f) << lamp << " is in front of the camera";
            // Screen pixels from the top-left corner, as the UI's rects are.
            const Vec2 at{(clip.x / clip.w * 0.5f + 0.5f) * size.x,
                          (0.5f - clip.y / clip.w * 0.5f) * size.y};
            // World radius to pixels at the lamp's depth: a radius of 1 at w = 10 with tan_half =
            // 0.5 on 720 lines is 1 / 10 / 0.5 * 360 = 72 pixels.
            const float radius = kStartUpLampRadius / clip.w / tan_half * size.y * 0.5f;
            const ui::UiRect lamp_rect{at - Vec2{radius}, at + Vec2{radius}};
            EXPECT_GT(lamp_rect.min.y, 0.0f);
            EXPECT_LT(lamp_rect.max.y, size.y) << lamp << " is on screen";
            for (const char* label : {"BootCanvas/Title", "BootCanvas/Subtitle"}) {
                const ui::UiRect r = e.find(label)->get<ui::RectTransform>()->screen_rect();
                ASSERT_GT(r.width(), 0.0f) << label;
                // A gap on one axis is enough, and touching edges count as apart.
                const bool apart = lamp_rect.max.y <= r.min.y || lamp_rect.min.y >= r.max.y ||
                                   lamp_rect.max.x <= r.min.x || lamp_rect.min.x >= r.max.x;
                EXPECT_TRUE(apart)
                    << lamp << " overlaps " << label << " (" << lamp_rect.min.y << ".."
                    << lamp_rect.max.y << " against " << r.min.y << ".." << r.max.y << ")";
            }
        }
    }
}

} // namespace
} // namespace siren
