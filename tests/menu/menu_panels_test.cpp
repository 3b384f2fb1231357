/*
 * Tests the garage camera, two small widgets, and the panels of the real menu. The camera and
 * widget tests build bare scenes and step the engine frame by frame, so angles, distances and
 * frame counts can be compared with worked-out values. The panel tests press buttons by path, then
 * check which panels are active, what was stored, and what reached the mixer, the ads and the
 * system services. Touches and keys are fed to the input service and take effect in the next step,
 * so each feed is followed by one. Reopening the menu inside a test stands for a second visit with
 * the same store.
 */
#include "menu/button_states.h"
#include "menu/camera_selection.h"
#include "menu/grow_and_shrink.h"
#include "menu/menu_fixture.h"
#include "menu/qob_settings.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio_mixer.h"
#include "platform/input/input.h"
#include "platform/system/system_services.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_system.h"
#include "progress/ui_controller.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace siren {
namespace {

// --- the garage camera ------------------------------------------------------------------

struct Orbit : ::testing::Test {
    testkit::GameContext game{{.register_content = false}};
    Engine& engine = game.engine;
    Input& input = engine.service<Input>();
    // Both pointers are filled while the scene is being built, so they are null before make() and
    // refer to new objects after each further call.
    cameraSelection* orbit = nullptr;
    GameObject* pivot = nullptr;

    // The builder runs inside load, so the pivot and the motion flag are already set when the
    // camera component starts. The camera stands 8 units behind the pivot and one above it. The
    // flag is captured by value because the builder is stored in the engine.
    void make(bool natural) {
        engine.register_scene("Garage", [this, natural](Engine& e) {
            pivot = &e.create_object("Pivot");
            pivot->transform().set_position({0.0f, 1.0f, 0.0f});
            GameObject& cam = e.create_object("Camera");
            cam.transform().set_position({0.0f, 2.0f, -8.0f});
            orbit = &cam.add<cameraSelection>();
            orbit->pivotPoint = pivot;
            orbit->naturalMotion = natural;
        });
        game.load("Garage");
    }
    // Read from camParent, since dragging turns that parent rather than the camera alone. The
    // scene does not set it, so the component has to provide it before this is called.
    float yaw() const { return euler_from_quat(orbit->camParent->transform().rotation()).y; }
    // Height is left out, which makes this the radius of the circle the camera travels on.
    float horizontal_distance() const {
        Vec3 d = orbit->transform().position() - pivot->transform().position();
        d.y = 0.0f;
        return std::sqrt(d.x * d.x + d.z * d.z);
    }
    // Touch down and move go into separate frames, so the move is measured from a known position:
    // 300 to 400 is a drag of 100 pixels. The finger stays down, and the caller lifts it.
    void drag_finger(std::int64_t finger) {
        input.feed_touch_down(finger, {300.0f, 200.0f});
        engine.step(1.0f / 60.0f);
        input.feed_touch_move(finger, {400.0f, 200.0f});
        engine.step(1.0f / 60.0f);
    }
};

TEST_F(Orbit, ADragOfAHundredPixelsTurnsThirtyDegreesEitherWay) {
    for (const bool natural : {true, false}) {
        SCOPED_TRACE(natural);
        make(natural);
        drag_finger(0);
        const float expected = natural ? 30.0f : 330.0f; // -30, read back in [0, 360)
        EXPECT_NEAR(yaw(), expected, 1e-3f);
        // The input service belongs to the engine and outlives the scene, so the finger is lifted
        // before the second pass puts it down again.
        input.feed_touch_up(0, {400.0f, 200.0f});
        engine.step(1.0f / 60.0f);
    }
}

TEST_F(Orbit, ASecondFingerAloneNeitherTurnsNorDrifts) {
    make(true);
    // Finger 0 goes down first and leaves first, so finger 1 ends up as the only touch, at index
    // 0. This separates a camera that goes by finger id from one that goes by position in the
    // list.
    input.feed_touch_down(0, {10.0f, 10.0f});
    input.feed_touch_down(1, {300.0f, 200.0f});
    input.feed_touch_up(0, {10.0f, 10.0f});
    engine.step(1.0f / 60.0f);
    const Vec3 before = orbit->transform().position();
    const float yaw_before = yaw();
    // The same 100 pixels would turn the camera 30 degrees if finger 0 had made the move.
    input.feed_touch_move(1, {400.0f, 200.0f});
    engine.step(1.0f / 60.0f);
    ASSERT_EQ(input.touch_count(), 1);
    EXPECT_EQ(input.touch(0).finger_id, 1);
    EXPECT_NEAR(yaw(), yaw_before, 1e-4f);
    // Only the mouse part drifts (the button is up): one step of dt, not two.
    const Vec3 moved = orbit->transform().position() - before;
    EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.z * moved.z), 1.0f / 60.0f, 2e-3f);
}

TEST_F(Orbit, IdleDriftCirclesThePivotAtItsDistanceAndLooksAtIt) {
    make(true);
    // One step runs before anything is measured, so changes made by the first frame do not count
    // as drift.
    engine.step(1.0f / 60.0f);
    const float radius = horizontal_distance();
    const float height = orbit->transform().position().y;
    const Vec3 start = orbit->transform().position();
    engine.simulate(1.0f);
    // Two drifts a frame: about 2 m along the circle in a second.
    const Vec3 moved = orbit->transform().position() - start;
    // This is the straight distance between two points on the circle. An arc of 2 on a radius of 8
    // has a chord of about 1.995, well inside the tolerance.
    EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.z * moved.z), 2.0f, 0.1f);
    // Ten minutes in the menu: still on the same circle, still aimed at the car.
    engine.simulate(600.0f, 1.0f / 30.0f);
    // Guards against slow widening. Ten minutes at 30 frames a second is 18000 frames, or 36000
    // drifts of 1/30 each; taken as plain sideways steps they would push the radius from 8 to
    // about 10.2.
    EXPECT_NEAR(horizontal_distance(), radius, 1e-2f);
    EXPECT_NEAR(orbit->transform().position().y, height, 1e-3f);
    const Vec3 to_pivot =
        glm::normalize(pivot->transform().position() - orbit->transform().position());
    EXPECT_GT(glm::dot(orbit->transform().forward(), to_pivot), 0.999f);
}

// --- small widgets ----------------------------------------------------------------------

TEST(ButtonStatesTest, ThreePressesLeaveTheObjectShownWhateverItStartedAs) {
    testkit::GameContext game{{.register_content = false}};
    GameObject* target = nullptr;
    ButtonStates* states = nullptr;
    game.engine.register_scene("S", [&](Engine& e) {
        target = &e.create_object("Target");
        target->set_active(true);
        states = &e.create_object("Button").add<ButtonStates>();
        states->m_State = target;
    });
    game.load("S");
    // The object is already visible, yet the first press leaves it visible. The component goes by
    // a state of its own and does not read the object's, so the presses give shown, hidden, shown.
    const bool expected[] = {true, false, true};
    for (bool e : expected) {
        states->ChangeState();
        EXPECT_EQ(target->active_self(), e);
    }
}

TEST(GrowAndShrinkTest, PhasesOfFiftyOneAndSeventySixFramesLandOnTheirBounds) {
    testkit::GameContext game{{.register_content = false}};
    GrowAndShrink* pulse = nullptr;
    game.engine.register_scene("S", [&](Engine& e) {
        GameObject& o = e.create_object("Offer");
        o.add<ui::Text>();
        pulse = &o.add<GrowAndShrink>();
    });
    game.load("S"); // frame 1 of the first grow phase
    const auto frames_until = [&](float bound) {
        // Starts at 1 because a frame of the phase has already run when the counting begins.
        int n = 1;
        // Compares for equality because a phase must land exactly on its bound. If it never does,
        // the cap ends the loop and the count of 1000 fails the check.
        while (pulse->currentRatio != bound && n < 1000) {
            game.engine.step(1.0f / 60.0f);
            ++n;
        }
        return n;
    };
    EXPECT_EQ(frames_until(2.0f), 51);
    // Even phases shrink to 0.5 and odd ones grow to 2. Both cover the full span of 1.5, hence the
    // same 76 frames. The fourth phase ends on 2, which the scale check after the loop relies on.
    for (int phase = 0; phase < 4; ++phase) {
        game.engine.step(1.0f / 60.0f); // the wait that ends the phase before
        EXPECT_EQ(frames_until(phase % 2 == 0 ? 0.5f : 2.0f), 76) << "phase " << phase;
    }
    EXPECT_EQ(pulse->text->transform().local_scale(), Vec3(2.0f));
}

// --- the menu's screens and panels ------------------------------------------------------

struct Panels : testkit::MenuScene {
    UIController& ui() { return *UIController::instance; }
    QOBSettings& settings() { return *engine.find_object_of_type<QOBSettings>(true); }
    float mixer(const char* name) {
        // The starting value is no volume the tests expect, so a read that leaves it unchanged
        // fails the comparison.
        float db = 123.0f;
        engine.service<AudioMixer>().get_float(name, db);
        return db;
    }
    void open_settings() {
        press("MenuCanvas/TopBar/Settings");
        ASSERT_TRUE(active("MenuCanvas/SettingsPanel"));
    }
};

TEST_F(Panels, SettingsRestoreTheVolumesAndHighlightTheStoredQuality) {
    open_menu();
    open_settings();
    EXPECT_FLOAT_EQ(store.get_float("musicVolume"), -20.0f);
    // The slider starts at -20 too, so only the start step can carry it to the mixer.
    EXPECT_FLOAT_EQ(mixer("musicVolume"), -20.0f);
    EXPECT_EQ(settings().B->color, QOBSettings::kHighlight); // first run stored quality 1
    EXPECT_EQ(settings().A->color, Color::white());

    settings().sfxVolume->set_value(-12.0f);
    EXPECT_FLOAT_EQ(mixer("sfxVolume"), -12.0f);
    press("MenuCanvas/SettingsPanel/Panel/QualityHIGH");
    EXPECT_EQ(engine.quality_level(), 2);
    EXPECT_EQ(store.get_int("QualitySettings"), 2);
    // The colour is written out here once, so a change to kHighlight itself is noticed as well.
    EXPECT_EQ(settings().C->color, (Color{28.0f / 255.0f, 243.0f / 255.0f, 1.0f, 1.0f}));
    EXPECT_EQ(settings().A->color, Color::white());
    EXPECT_EQ(settings().B->color, Color::white());

    // The next visit: both volumes and the quality come back.
    engine.service<AudioMixer>().set_float("sfxVolume", 0.0f);
    // The mixer belongs to the engine and keeps its values across scene loads. It was moved to 0
    // first, so the -12 found below must have come from the store.
    open_menu();
    open_settings();
    EXPECT_FLOAT_EQ(mixer("sfxVolume"), -12.0f);
    EXPECT_FLOAT_EQ(settings().sfxVolume->value(), -12.0f);
    EXPECT_EQ(settings().C->color, QOBSettings::kHighlight);
    // An id that matches none of the three buttons removes the highlight and gives it to no other.
    settings().MakeButtonCollorById(5);
    EXPECT_EQ(settings().C->color, Color::white());
}

TEST_F(Panels, CloseAfterTheShopReturnsToTheGarage) {
    open_menu();
    press("MenuCanvas/TopBar/Shop");
    EXPECT_TRUE(active("MenuCanvas/ShopScreen"));
    EXPECT_FALSE(active("MenuCanvas/GarageScreen"));
    press("MenuCanvas/ShopScreen/Offer/Close");
    EXPECT_FALSE(active("MenuCanvas/ShopScreen"));
    EXPECT_TRUE(active("MenuCanvas/GarageScreen"));
}

TEST_F(Panels, ConsentTwiceFromSettingsAndTheOtherPanelsCloseOnlySettings) {
    open_menu();
    // The consent panel is open on a first start. It is accepted here so that Privacy has a closed
    // panel to open.
    press("MenuCanvas/TOSPanel/Accept");
    open_settings();
    press("MenuCanvas/SettingsPanel/Panel/Privacy");
    EXPECT_TRUE(active("MenuCanvas/TOSPanel"));
    EXPECT_FALSE(active("MenuCanvas/SettingsPanel"));
    ui().HideShowAcceptTOS();
    EXPECT_FALSE(active("MenuCanvas/TOSPanel"));
    // Privacy closed the settings when it opened the consent panel, and closing that panel must
    // not bring them back.
    EXPECT_FALSE(active("MenuCanvas/SettingsPanel"));

    for (auto handler : {&UIController::HideShowExitGamePanel, &UIController::HideShowFacebookPanel,
                         &UIController::HideShowRatingPanel, &UIController::HideShowVideoPanel}) {
        // Each pass starts with the settings closed, so this toggle opens them. The handler then
        // finds them open and only closes them: even HideShowExitGamePanel leaves its own panel
        // shut.
        ui().HideShowSettingsPanel();
        (ui().*handler)();
        EXPECT_FALSE(active("MenuCanvas/SettingsPanel"));
        EXPECT_FALSE(active("MenuCanvas/ExitGamePanel"));
        EXPECT_FALSE(active("MenuCanvas/TOSPanel"));
    }
    // The buttons themselves open the panel they name.
    open_settings();
    press("MenuCanvas/SettingsPanel/Panel/ExitGame");
    EXPECT_TRUE(active("MenuCanvas/ExitGamePanel"));
    EXPECT_FALSE(active("MenuCanvas/SettingsPanel"));
    press("MenuCanvas/ExitGamePanel/Panel/Yes");
    EXPECT_TRUE(engine.service<SystemServices>().quit_requested());
}

TEST_F(Panels, ThePersonalisedAdsChoiceIsStoredHandedToTheAdsAndShownAgain) {
    open_menu();
    auto* toggle = object("MenuCanvas/TOSPanel/PersonalizedAds/Switch").get<ui::Toggle>();
    EXPECT_FALSE(toggle->is_on());
    toggle->submit();
    EXPECT_EQ(store.get_int("personalized_ads"), 1);
    EXPECT_TRUE(engine.service<AdService>().personalized_ads());
    open_menu();
    open_settings();
    press("MenuCanvas/SettingsPanel/Panel/Privacy");
    // The menu has been loaded again, so the earlier pointer belongs to the previous scene and the
    // toggle is looked up anew.
    toggle = object("MenuCanvas/TOSPanel/PersonalizedAds/Switch").get<ui::Toggle>();
    EXPECT_TRUE(toggle->is_on());
    toggle->submit();
    EXPECT_EQ(store.get_int("personalized_ads"), 0);
    EXPECT_FALSE(engine.service<AdService>().personalized_ads());
}

TEST_F(Panels, ARewardedVideoPaysTenThousandWhenShown) {
    open_menu();
    store.set_int("money", 700);
    press("MenuCanvas/TopBar/Shop");
    press("MenuCanvas/ShopScreen/Offer/WatchAd");
    // The fixture's ads have no latency, so the payment is there after the single frame that press
    // runs: 700 plus 10000.
    EXPECT_EQ(store.get_int("money"), 10700);
    EXPECT_EQ(text("MenuCanvas/MoneyPanel/MoneyText"), "10700");
}

struct PanelsNoAds : Panels {
    // Runs after the base fixture is built and before the test opens the menu, so the shop's
    // button finds no ad to show.
    PanelsNoAds() { engine.service<AdService>().settings().fill_rate = 0.0f; }
};

TEST_F(PanelsNoAds, NoAdNoMoney) {
    open_menu();
    store.set_int("money", 700);
    press("MenuCanvas/TopBar/Shop");
    press("MenuCanvas/ShopScreen/Offer/WatchAd");
    EXPECT_EQ(store.get_int("money"), 700);
}

TEST_F(Panels, EscapeClosesTheTopPanelThenAsksBeforeQuitting) {
    open_menu();
    Input& input = engine.service<Input>();
    // Releases the key in a frame of its own, so the next call counts as a new press and not as a
    // key still held.
    const auto escape = [&] {
        input.feed_key("Escape", true);
        frames(1);
        input.feed_key("Escape", false);
        frames(1);
    };
    ASSERT_TRUE(active("MenuCanvas/TOSPanel"));
    // The consent panel is still open, so two panels are up at once and the first Escape has to
    // pick the one on top.
    press("MenuCanvas/TopBar/Settings");
    escape();
    EXPECT_FALSE(active("MenuCanvas/TOSPanel")); // the consent panel lies over the settings
    EXPECT_TRUE(active("MenuCanvas/SettingsPanel"));
    escape();
    EXPECT_FALSE(active("MenuCanvas/SettingsPanel"));
    press("MenuCanvas/GarageScreen/Play");
    EXPECT_TRUE(active("MenuCanvas/LevelPanel"));
    escape();
    EXPECT_FALSE(active("MenuCanvas/LevelPanel"));
    EXPECT_TRUE(active("MenuCanvas/GarageScreen"));
    // With nothing left to close, Escape asks whether to quit. A second Escape only withdraws the
    // question, and the third one brings it back so that Yes can be pressed.
    escape();
    EXPECT_TRUE(active("MenuCanvas/ExitGamePanel"));
    EXPECT_FALSE(engine.service<SystemServices>().quit_requested());
    escape();
    EXPECT_FALSE(active("MenuCanvas/ExitGamePanel"));
    escape();
    press("MenuCanvas/ExitGamePanel/Panel/Yes");
    EXPECT_TRUE(engine.service<SystemServices>().quit_requested());
}

TEST_F(Panels, TheKeyboardReachesEveryButtonOfAnOpenPanelAndNothingBelowIt) {
    open_menu();
    press("MenuCanvas/TOSPanel/Accept");
    open_settings();
    Input& input = engine.service<Input>();
    ui::EventSystem& events = engine.service<ui::UiSystem>().events();
    const auto key = [&](const char* name) {
        input.feed_key(name, true);
        frames(1);
        input.feed_key(name, false);
        frames(1);
    };
    GameObject& panel = object("MenuCanvas/SettingsPanel");
    // Climbs from the selected widget through its parents until it meets the panel. With nothing
    // selected the loop does not run and the result is false.
    const auto inside = [&](ui::Selectable* s) {
        for (Transform* t = s ? &s->transform() : nullptr; t; t = t->parent())
            if (&t->game_object() == &panel) return true;
        return false;
    };
    std::set<std::string> reached;
    // Besides returning the name, each call checks that the selection lies inside the panel and
    // records it, so the loops below test every stop just by asking where they are.
    const auto selected = [&]() -> std::string {
        ui::Selectable* s = events.selected();
        EXPECT_TRUE(inside(s)) << (s ? s->game_object().name() : "nothing");
        if (s) reached.insert(s->game_object().name());
        return s ? s->game_object().name() : "";
    };
    // Down through the volume sliders to the quality row, along it, and Enter.
    key("Down"); // the first key shows the selection
    // rfind with position 0 tests for a prefix, which accepts whichever quality button is reached
    // first. The limit of six presses ends the search if none is.
    for (int i = 0; i < 6 && selected().rfind("Quality", 0) != 0; ++i)
        key("Down");
    ASSERT_EQ(selected().rfind("Quality", 0), 0u);
    while (selected() != "QualityLOW" && reached.size() < 6)
        key("Left");
    EXPECT_EQ(selected(), "QualityLOW");
    key("Enter");
    // The first start stored quality 1, so this 0 comes from Enter on the button and not from the
    // default of a missing key.
    EXPECT_EQ(store.get_int("QualitySettings"), 0);
    // Down to the row of ways out and along it: never a garage button under the panel.
    for (int i = 0; i < 4 && selected() != "Privacy"; ++i)
        key("Down");
    EXPECT_EQ(selected(), "Privacy");
    // The result is not needed; the call is there for its check. Any stop outside the panel fails,
    // including one reached by pressing on past the end of the row.
    for (int i = 0; i < 6; ++i) {
        key("Right");
        selected();
    }
    EXPECT_GE(reached.size(), 6u);
    EXPECT_TRUE(reached.count("ExitGame"));
}

} // namespace
} // namespace siren

namespace siren {
namespace {

TEST_F(Panels, AboutShowsItsTextOnEveryOtherPress) {
    open_menu();
    press("MenuCanvas/TOSPanel/Accept");
    open_settings();
    const std::string about = "MenuCanvas/SettingsPanel/Panel/About";
    // The text starts hidden, so odd presses show it and even ones hide it. The third press proves
    // that it can be shown again after being closed.
    for (const bool shown : {true, false, true}) {
        press(about);
        EXPECT_EQ(active("MenuCanvas/SettingsPanel/Panel/AboutText"), shown);
    }
}

} // namespace
} // namespace siren
