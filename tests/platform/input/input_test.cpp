#include "platform/input/input.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// An engine with an Input; `frame()` runs one engine frame, whose end starts the next input
// frame, as in the app.
struct InputFixture : ::testing::Test {
    Engine engine;
    Input& input = engine.add_system<Input>();
    void frame() { engine.step(1.0f / 60.0f); }
};

TEST_F(InputFixture, KeyAndMouseEdgesLastOneFrame) {
    input.feed_key(Key::W, true);
    input.feed_mouse_button(0, true, {10.0f, 20.0f});
    EXPECT_TRUE(input.key_down(Key::W));
    EXPECT_TRUE(input.key_held("w"));
    EXPECT_TRUE(input.mouse_button_down());
    frame();
    EXPECT_FALSE(input.key_down(Key::W));
    EXPECT_TRUE(input.key_held(Key::W));
    EXPECT_FALSE(input.mouse_button_down());
    EXPECT_TRUE(input.mouse_button_held());

    input.feed_key(Key::W, false);
    input.feed_mouse_button(0, false, {30.0f, 20.0f});
    EXPECT_TRUE(input.key_up(Key::W));
    EXPECT_TRUE(input.mouse_button_up());
    EXPECT_EQ(input.mouse_position(), Vec2(30.0f, 20.0f));
    frame();
    EXPECT_FALSE(input.key_up(Key::W));
    EXPECT_FALSE(input.mouse_button_up());
    EXPECT_FALSE(input.key_held(Key::W));

    // A tap shorter than a frame still shows both edges.
    input.feed_key(Key::Escape, true);
    input.feed_key(Key::Escape, false);
    EXPECT_TRUE(input.key_down(Key::Escape));
    EXPECT_TRUE(input.key_up(Key::Escape));
    EXPECT_TRUE(input.back_down());
    // begin_frame right after an engine frame changes nothing.
    frame();
    input.begin_frame();
    EXPECT_FALSE(input.back_down());
    EXPECT_FALSE(input.key_down("nosuchkey"));
    EXPECT_FALSE(input.feed_key("nosuchkey", true));
}

TEST_F(InputFixture, TouchPhasesFollowTheFingerAcrossFrames) {
    input.feed_touch_down(77, {100.0f, 100.0f});
    ASSERT_EQ(input.touch_count(), 1);
    EXPECT_EQ(input.touch(0).finger_id, 0);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
    frame();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Stationary);
    input.feed_touch_move(77, {130.0f, 90.0f});
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.touch(0).delta, Vec2(30.0f, -10.0f));

    // A second finger takes the lowest free id; when the first lifts, a third takes id 0.
    input.feed_touch_down(5, {500.0f, 300.0f});
    EXPECT_EQ(input.touch(1).finger_id, 1);
    frame();
    input.feed_touch_up(77, {130.0f, 90.0f});
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.touch(1).phase, TouchPhase::Stationary);
    frame();
    ASSERT_EQ(input.touch_count(), 1);
    EXPECT_EQ(input.touch(0).finger_id, 1);
    input.feed_touch_down(9, {1.0f, 1.0f});
    EXPECT_EQ(input.touch(1).finger_id, 0);

    // Down and up within one frame: phase Ended, and the press is still visible.
    input.feed_touch_down(11, {2.0f, 2.0f});
    input.feed_touch_up(11, {2.0f, 2.0f});
    EXPECT_EQ(input.touch(2).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.touch(2).began_this_frame);
    frame();
    EXPECT_EQ(input.touch_count(), 2);

    input.release_all();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Canceled);
    frame();
    EXPECT_EQ(input.touch_count(), 0);
}

TEST_F(InputFixture, KeysAndTheGamepadCombineIntoDrivingActions) {
    EXPECT_EQ(input.throttle(), 0.0f);
    input.feed_key(Key::Up, true);
    input.feed_key(Key::W, true);
    EXPECT_EQ(input.throttle(), 1.0f);
    EXPECT_TRUE(input.action_down(DrivingAction::Throttle));
    frame();
    EXPECT_FALSE(input.action_down(DrivingAction::Throttle));
    input.feed_key(Key::Up, false);
    EXPECT_EQ(input.throttle(), 1.0f) << "W still holds it";
    EXPECT_FALSE(input.action_up(DrivingAction::Throttle));
    input.feed_key(Key::W, false);
    EXPECT_EQ(input.throttle(), 0.0f);
    EXPECT_TRUE(input.action_up(DrivingAction::Throttle));

    // Steering: right is positive; a key each way cancels out.
    input.feed_key(Key::D, true);
    EXPECT_EQ(input.steer(), 1.0f);
    input.feed_key(Key::A, true);
    EXPECT_EQ(input.steer(), 0.0f);
    input.feed_key(Key::D, false);
    EXPECT_EQ(input.steer(), -1.0f);

    // The gamepad stick is analog past its dead zone; the trigger throttles.
    input.feed_key(Key::A, false);
    input.feed_gamepad_connected(true);
    input.feed_gamepad_axis(GamepadAxis::LeftX, 0.1f);
    EXPECT_EQ(input.steer(), 0.0f);
    input.feed_gamepad_axis(GamepadAxis::LeftX, 0.55f); // halfway past the 0.1 dead zone
    EXPECT_NEAR(input.steer(), 0.5f, 1e-5f);
    input.feed_gamepad_axis(GamepadAxis::RightTrigger, 1.0f);
    EXPECT_EQ(input.throttle(), 1.0f);
    input.feed_gamepad_connected(false);
    EXPECT_EQ(input.throttle(), 0.0f);

    input.feed_key(Key::Space, true);
    EXPECT_TRUE(input.handbrake());
}

TEST(InputBindings, SectionRemapsActionsAndReportsBadLines) {
    Log log;
    InputBindings b = InputBindings::defaults();
    const int problems = b.parse("# my keys\n"
                                 "throttle = I, PadA\n"
                                 "brake = K, Banana, Down\n"
                                 "steer_left = J\n"
                                 "jump = Space\n"
                                 "handbrake\n"
                                 "back = Nonsense\n"
                                 "steer_right = none\n",
                                 log);
    EXPECT_EQ(problems, 5); // line 7 counts twice: its input and the empty list
    EXPECT_TRUE(log.contains("bindings line 3: unknown input 'Banana' for brake"));
    EXPECT_TRUE(log.contains("bindings line 5: unknown action 'jump'"));
    EXPECT_TRUE(log.contains("bindings line 6: expected"));
    EXPECT_TRUE(log.contains("bindings line 7: no usable input for back"));

    Input input;
    input.set_bindings(b);
    input.feed_key(Key::W, true);
    EXPECT_EQ(input.throttle(), 0.0f) << "a bound line replaces the defaults";
    input.feed_key(Key::I, true);
    EXPECT_EQ(input.throttle(), 1.0f);
    input.feed_key(Key::Down, true);
    EXPECT_EQ(input.brake(), 1.0f);
    input.feed_key(Key::D, true);
    EXPECT_EQ(input.steer(), 0.0f) << "steer_right was cleared";
    input.feed_key(Key::Escape, true);
    EXPECT_TRUE(input.back_down()) << "a bad line keeps the action's inputs";
}

TEST(InputBindings, EveryNameReadsBack) {
    for (std::size_t k = 0; k < kKeyCount; ++k) {
        const InputSource s = InputSource::key(static_cast<Key>(k));
        EXPECT_EQ(input_source_from_name(input_source_name(s)), s) << input_source_name(s);
    }
    for (std::size_t b = 0; b < kGamepadButtonCount; ++b) {
        const InputSource s = InputSource::pad(static_cast<GamepadButton>(b));
        EXPECT_EQ(input_source_from_name(input_source_name(s)), s) << input_source_name(s);
    }
    for (const char* name : {"PadLeftStickLeft", "padrightstickdown", "PadRightTrigger"})
        EXPECT_TRUE(input_source_from_name(name).has_value()) << name;
    EXPECT_EQ(key_from_name("return"), Key::Enter);
}

// What the physics steps saw of the Up key, step by step.
struct StepProbe final : Behaviour {
    std::vector<bool> up;
    void on_fixed_update() override { up.push_back(engine().service<Input>().key_held(Key::Up)); }
};

TEST_F(InputFixture, AKeyTimelineReachesEachPhysicsStepAsRecordedWhateverTheFrameRate) {
    // Recorded at 50 fps (one step a frame): Up from step 3 to step 7, Right at step 5.
    input.start_recording();
    for (int step = 0; step < 10; ++step) {
        input.feed_key(Key::Up, step >= 3 && step < 7);
        input.feed_key(Key::Right, step == 5);
        engine.step(0.02f);
    }
    const KeyTimeline t = input.stop_recording();
    EXPECT_EQ(t.events, (std::vector<KeyEvent>{{3, Key::Up, true},
                                               {5, Key::Right, true},
                                               {6, Key::Right, false},
                                               {7, Key::Up, false}}));
    for (const float dt : {0.1f, 1.0f / 144.0f}) {
        Engine e;
        Input& in = e.add_system<Input>();
        StepProbe* probe = nullptr;
        e.build([&] { probe = &e.create_object("Probe").add<StepProbe>(); });
        e.step(0.0f); // the probe starts before the first physics step
        in.play(t);
        while (probe->up.size() < 10)
            e.step(dt);
        const std::vector<bool> want{false, false, false, true,  true,
                                     true,  true,  false, false, false};
        EXPECT_EQ(std::vector<bool>(probe->up.begin(), probe->up.begin() + 10), want) << dt;
    }
    // The kind of device last used: the screen shows touch buttons only after a touch.
    input.feed_touch_down(1, {5.0f, 5.0f});
    EXPECT_EQ(input.last_device(), InputDevice::Touch);
    input.feed_key(Key::A, true);
    EXPECT_EQ(input.last_device(), InputDevice::Keyboard);
    input.feed_gamepad_axis(GamepadAxis::LeftX, 0.2f); // a resting stick's drift
    EXPECT_EQ(input.last_device(), InputDevice::Keyboard);
}

} // namespace
} // namespace siren
