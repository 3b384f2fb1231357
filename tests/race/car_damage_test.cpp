/*
 * Checks how crashes add up to damage and end a run on bump levels. Contacts reach the crash
 * detector on the car, and those tagged HurdleCrash count on the damage panel. The panel then
 * changes the picture, the percentage and the overlay, passes the hit count to the level script
 * and opens the fail screen on the fourth hit. A cooldown in game time separates the hits that
 * count. Each test calls build first, then causes hits directly or through physics.
 */
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/texture.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "race/car_damage.h"
#include "race/crash_detector.h"
#include "race/end_level_script.h"
#include "race/rewarded_ads.h"
#include "support/flat_ground.h"
#include "support/game_context.h"
#include "support/test_car.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// A bump level's damage panel with its three car pictures, the cracked-screen overlay and the
// fail screen, and the test car carrying a crash detector.
struct CarDamageTest : ::testing::Test {
    testkit::GameContext game{{.register_content = false}};
    Engine& engine = game.engine;
    CarDamage* damage = nullptr;
    CrashDetector* detector = nullptr;
    RewardedAds* fail = nullptr;
    EndLevelScript* els = nullptr;
    ui::Image* picture = nullptr;
    ui::Text* health = nullptr;
    GameObject* cracked = nullptr;
    GameObject* panel = nullptr;
    GameObject* hurdle = nullptr;
    CarController* car = nullptr;

    void build(int gameplay_type) {
        // Stored before the scene loads, because the panel depends on it at start-up and removes
        // itself when it is 0.
        game.store.set_int("GameplayType", gameplay_type);
        testkit::register_test_car(engine);
        engine.register_template("Crashing", [](GameObject& root) { root.add<CrashDetector>(); });
        engine.register_scene("RampsScene", [this](Engine& e) {
            testkit::make_flat_ground(e);
            auto& controls = e.create_object("ControlsCanvas");
            els = &controls.add<EndLevelScript>();
            auto& screen = e.create_object("FailScreen", &controls.transform());
            fail = &screen.add<RewardedAds>();
            fail->counterAnimationPanel = &e.create_object("Offer", &screen.transform());
            fail->endLevel = &e.create_object("Lose", &screen.transform());
            screen.set_active(false);
            cracked = &e.create_object("Cracked", &controls.transform());
            cracked->set_active(false);
            panel = &e.create_object("DamagePanel", &controls.transform());
            damage = &panel->add<CarDamage>();
            // Each picture gets a texture of its own, so comparing texture addresses tells which
            // table entry is shown.
            for (int i = 0; i < 3; ++i)
                damage->carImages.push_back(
                    ui::UiSprite{Texture::create_solid({0.1f * static_cast<float>(i), 0, 0, 1}),
                                 {},
                                 {1, 1},
                                 {1, 1}});
            auto& car_image = e.create_object("Car", &panel->transform());
            picture = &car_image.add<ui::Image>();
            damage->carDmgImage = &car_image;
            health = &e.create_object("Health", &panel->transform()).add<ui::Text>();
            health->text = "100%";
            damage->DamageTxt = health;
            damage->FailScreen = &screen;
            damage->crackedScreenImage = cracked;
            damage->level = els;
            hurdle = &e.create_object("Hurdle");
            hurdle->set_tag("HurdleCrash");
            hurdle->transform().set_position({0.0f, 0.0f, 12.0f});
            hurdle->add<BoxCollider>().set_size({6.0f, 1.2f, 0.4f});
        });
        game.load("RampsScene");
        car = engine.service<CarSceneManager>().spawn(
            engine.load_template(testkit::kTestCarTemplate), {0.0f, 0.5f, 0.0f}, quat_identity());
        // A failed ASSERT in a helper leaves only this function, and the calling test goes on.
        ASSERT_NE(car, nullptr);
        detector = &car->game_object().add<CrashDetector>();
        game.simulate(0.1f);
    }
    // A hurdle contact as the physics reports it.
    void hit() {
        // The call goes straight to the detector without a physics step, so its effects can be
        // checked at once and at a known time.
        Collision c;
        c.game_object = hurdle;
        c.collider = hurdle->get<BoxCollider>();
        detector->on_collision_enter(c);
    }
    const void* shown() const { return picture->sprite.texture.get(); }
    const void* entry(int i) const {
        return damage->carImages[static_cast<std::size_t>(i)].texture.get();
    }
};

TEST_F(CarDamageTest, FourHitsThreeSecondsApartWalkTheTableAndEndOnTheLosePanel) {
    build(1);
    EXPECT_EQ(shown(), entry(0));
    EXPECT_EQ(health->text, "100%") << "no value is written for an undamaged car";
    // One row per hit: the text and the index into carImages. The picture changes on the first and
    // third hits only.
    const struct {
        const char* text;
        int picture;
    } table[] = {{"80%", 1}, {"50%", 1}, {"33%", 2}, {"0%", 2}};
    for (int i = 0; i < 4; ++i) {
        hit();
        EXPECT_EQ(damage->DamageCount, i + 1);
        EXPECT_EQ(health->text, table[i].text);
        EXPECT_EQ(shown(), entry(table[i].picture));
        EXPECT_TRUE(cracked->active_self());
        EXPECT_EQ(els->hitsTaken, i + 1) << "the stars see the hits";
        EXPECT_EQ(fail->game_object().active_self(), i == 3);
        game.simulate(1.1f);
        EXPECT_FALSE(cracked->active_self()) << "the overlay shows for 1 s";
        // 1.1 s and 1.9 s make up the 3 s between hits, longer than the cooldown, so each one
        // counts.
        if (i < 3) game.simulate(1.9f);
    }
    // The fourth hit opens the fail screen straight on its lose panel, without the offer.
    EXPECT_TRUE(fail->endLevel->active_self());
    EXPECT_FALSE(fail->counterAnimationPanel->active_self());
}

TEST_F(CarDamageTest, TheCooldownDropsAHitHalfASecondLaterAndTakesOneTwoPointOneSecondsLater) {
    build(1);
    hit();
    game.simulate(0.5f);
    hit();
    EXPECT_EQ(damage->DamageCount, 1);
    // The next hit comes 2.1 s after the one that counted but only 1.6 s after the dropped one.
    game.simulate(1.6f);
    EXPECT_EQ(damage->timeLeft, 0.0f) << "the cooldown ends on exactly 0";
    hit();
    EXPECT_EQ(damage->DamageCount, 2);
    // Paused, the cooldown stands still.
    engine.set_time_scale(0.0f);
    // Five seconds would outlast both the cooldown and the overlay if either ran on real time.
    game.simulate(5.0f);
    hit();
    EXPECT_EQ(damage->DamageCount, 2);
    EXPECT_TRUE(cracked->active_self()) << "the overlay's second counts game time too";
}

TEST_F(CarDamageTest, AFifthHitFlashesAndRestartsTheCooldownButChangesNothingElse) {
    build(1);
    for (int i = 0; i < 4; ++i) {
        hit();
        game.simulate(2.1f);
    }
    // Closed by hand, so that a second opening would be seen.
    fail->game_object().set_active(false);
    hit();
    // The count goes on past the four hits that matter, while text and picture stay as the fourth
    // left them.
    EXPECT_EQ(damage->DamageCount, 5);
    EXPECT_EQ(health->text, "0%");
    EXPECT_EQ(shown(), entry(2));
    EXPECT_TRUE(cracked->active_self());
    EXPECT_FALSE(fail->game_object().active_self()) << "the fail screen does not open again";
    EXPECT_FLOAT_EQ(damage->timeLeft, CarDamage::kCooldownSeconds);
    game.simulate(1.1f);
    EXPECT_FALSE(cracked->active_self());
}

TEST_F(CarDamageTest, DrivingIntoAHurdleCountsOneHitAndOtherContactsOnlyLogTheirTag) {
    build(1);
    // The hurdle stands 12 units ahead and the speed is 12 units per second, so 1.5 s leaves time
    // to reach it. The cooldown keeps repeated contacts from counting again.
    car->game_object().get<Rigidbody>()->set_velocity({0.0f, 0.0f, 12.0f});
    game.simulate(1.5f);
    EXPECT_EQ(damage->DamageCount, 1);
    EXPECT_EQ(health->text, "80%");
    EXPECT_TRUE(engine.log().has_line("HurdleCrash")) << "the tag of every contact is logged";
    // A trigger contact with a hurdle counts the same way, once the cooldown is over.
    game.simulate(2.0f);
    GameObject& gate = engine.create_object("Gate");
    gate.set_tag("HurdleCrash");
    auto& c = gate.add<BoxCollider>();
    c.set_trigger(true);
    c.set_size({10.0f, 10.0f, 10.0f});
    // Placing the large trigger on the car makes the two overlap at the next step, wherever the
    // drive ended.
    gate.transform().set_position(car->transform().position());
    game.simulate(0.1f);
    EXPECT_EQ(damage->DamageCount, 2);
}

TEST_F(CarDamageTest, OnRampLevelsThePanelRemovesItselfAndHurdlesDoNothing) {
    build(0);
    // The panel is already gone after build, and with it what `damage` and `picture` pointed to,
    // so this test must use neither them nor `shown`.
    EXPECT_FALSE(CarDamage::instance);
    EXPECT_EQ(engine.find("DamagePanel"), nullptr);
    // The detector is still on the car and must cope with a hurdle contact when there is no panel.
    hit();
    game.simulate(0.1f);
    EXPECT_FALSE(cracked->active_self());
    EXPECT_FALSE(fail->game_object().active_self());
}

} // namespace
} // namespace siren
