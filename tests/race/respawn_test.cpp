/*
 * Checks where a car is put back after a fall and how the fail screen leads there. The fixture
 * loads a Boot scene with the checkpoint manager and the ads, then a ramp scene whose builder
 * fills the fixture's pointers, and spawns the car. Tests move the car into trigger volumes or
 * call the respawn directly, then run simulated time and read the car, the manager and the panels.
 * The checkpoint held by the manager links the two halves: a volume sets it, a respawn uses it,
 * and while it is null the spawn point is the target.
 */
#include "ads/ads_manager.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture.h"
#include "race/check_point.h"
#include "race/check_point_manager.h"
#include "race/continue_offer.h"
#include "race/end_level_script.h"
#include "race/player_reposition.h"
#include "race/rewarded_ads.h"
#include "support/flat_ground.h"
#include "support/game_context.h"
#include "support/test_car.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

// A ramp level in miniature: ground, a spawn point turned 30°, the test car on it, three
// checkpoint volumes and a fail volume, the level controller, the fail screen with its offer,
// lose panel and notice, and the persisting checkpoint manager.
struct RespawnTest : ::testing::Test {
    // Two seconds of latency leave room for a tap before an ad is there: SetUp and two volume
    // entries take about 0.02 + 0.02 + 0.5 + 0.05 + 0.05 = 0.64 s.
    testkit::GameContext game{
        {.settings = {.ads = {.latency_seconds = 2.0f}}, .register_content = false}};
    Engine& engine = game.engine;
    CarController* car = nullptr;
    Rigidbody* body = nullptr;
    GameObject* spawn = nullptr;
    EndLevelScript* els = nullptr;
    RewardedAds* fail = nullptr;
    ContinueOffer* offer = nullptr;
    CheckPointManager* manager = nullptr;
    CheckPoint* gates[3] = {};
    std::shared_ptr<Sprite> passed_sprite =
        Sprite::create(Texture::create_solid(Color::white()), {0, 0, 1, 1});

    GameObject& volume(const char* name, Vec3 at, float yaw) {
        GameObject& o = engine.create_object(name);
        o.transform().set_position(at);
        o.transform().set_euler_angles({0.0f, yaw, 0.0f});
        auto& c = o.add<BoxCollider>();
        c.set_size({12.0f, 4.0f, 2.0f});
        c.set_trigger(true);
        return o;
    }

    void SetUp() override {
        testkit::register_test_car(engine);
        // Boot is loaded once, before the ramp scene. The manager made here outlives later scene
        // loads, so this pointer stays good when the ramp scene is loaded again.
        engine.register_scene("Boot", [this](Engine& e) {
            manager = &e.create_object("CheckPointManager").add<CheckPointManager>();
            e.create_object("Ads").add<AdsManager>().HighEcpmAdId = "high";
        });
        // Runs on each load of the scene and points the fixture at the new objects. The car is
        // spawned outside it, so a test that reloads must renew `car` and `body` itself.
        engine.register_scene("RampsScene", [this](Engine& e) {
            testkit::make_flat_ground(e);
            spawn = &e.create_object("SpawnPoint");
            spawn->transform().set_position({0.0f, 0.5f, 0.0f});
            spawn->transform().set_euler_angles({0.0f, 30.0f, 0.0f});
            auto& controls = e.create_object("ControlsCanvas");
            els = &controls.add<EndLevelScript>();
            auto& screen = e.create_object("FailScreen", &controls.transform());
            fail = &screen.add<RewardedAds>();
            fail->els = els;
            fail->ControlsCanvas = &controls;
            auto& offer_panel = e.create_object("Offer", &screen.transform());
            offer = &offer_panel.add<ContinueOffer>();
            offer->rewarded = fail;
            fail->counterAnimationPanel = &offer_panel;
            fail->endLevel = &e.create_object("Lose", &screen.transform());
            fail->noInternetPopup = &e.create_object("NoInternet", &screen.transform());
            fail->noInternetPopup->set_active(false);
            // Hidden once its panels are wired. Activating the screen is what makes it choose
            // between the offer and the lose panel.
            screen.set_active(false);
            const Vec3 at[3] = {{0.0f, 0.0f, 40.0f}, {0.0f, 0.0f, 80.0f}, {0.0f, 0.0f, 120.0f}};
            for (int i = 0; i < 3; ++i) {
                GameObject& v = volume(("Checkpoint" + std::to_string(i + 1)).c_str(), at[i], 0.0f);
                gates[i] = &v.add<CheckPoint>();
                gates[i]->number = i + 1;
                gates[i]->tick = &e.create_object("Tick", &v.transform()).add<SpriteRenderer>();
                gates[i]->tickImage = passed_sprite;
            }
            // With a height of 4 m this volume spans y = -32 to -28, well below the ground box, so
            // a car on the ground is outside it.
            volume("Fail", {0.0f, -30.0f, 0.0f}, 0.0f).add<PlayerReposition>().canvasFail = &screen;
        });
        game.load("Boot");
        game.load("RampsScene");
        // The car starts at the spawn point itself, so a test of the return to that point has to
        // move it away first.
        car = engine.service<CarSceneManager>().spawn(
            engine.load_template(testkit::kTestCarTemplate), spawn->transform().position(),
            spawn->transform().rotation(), &spawn->transform());
        ASSERT_NE(car, nullptr);
        body = car->game_object().get<Rigidbody>();
        game.simulate(0.5f);
    }

    // Puts the car inside a volume and runs a physics step, as if it drove in.
    void enter(Vec3 at) {
        // The volume reaches 2 m above and below its centre, so 1 m up is still inside, and at the
        // gates it is also above the ground. The 0.05 s that follow are about three frames of 1/60
        // s.
        car->transform().set_position(at + Vec3{0.0f, 1.0f, 0.0f});
        game.simulate(0.05f);
    }
    // Compares the whole constraint set, so a partly frozen body counts as not frozen. It reads
    // `body`, which must belong to the current car.
    bool frozen() const { return body->constraints() == RigidbodyConstraints::FreezeAll; }
    float car_yaw() const { return car->transform().euler_angles().y; }
};

TEST_F(RespawnTest, BeforeAnyCheckpointTheCarGoesBackToTheSpawnPointStoppedAndFrozenForOneSecond) {
    car->transform().set_position({5.0f, 20.0f, 30.0f});
    // Both velocities start non-zero, so the zeros checked below come from the respawn. They are
    // read before any further step: the respawn has to take effect within the call.
    body->set_velocity({3.0f, -25.0f, 14.0f});
    body->set_angular_velocity({4.0f, 1.0f, -2.0f});
    game.simulate(0.1f);
    els->RespawnPlayer();
    EXPECT_NEAR(glm::distance(car->transform().position(), spawn->transform().position()), 0.0f,
                1e-4f);
    EXPECT_NEAR(car_yaw(), 30.0f, 1e-3f);
    EXPECT_EQ(glm::length(body->velocity()), 0.0f);
    // A tumbling car must not resume its spin once let go: the spin is stopped as well.
    EXPECT_EQ(glm::length(body->angular_velocity()), 0.0f);
    EXPECT_TRUE(frozen());
    // The two runs bracket the one-second freeze: after 0.95 s it still holds, after 0.95 + 0.1 =
    // 1.05 s it is lifted.
    game.simulate(0.95f);
    EXPECT_TRUE(frozen());
    EXPECT_NEAR(glm::distance(car->transform().position(), spawn->transform().position()), 0.0f,
                1e-3f)
        << "a frozen car does not fall or roll";
    game.simulate(0.1f);
    EXPECT_EQ(body->constraints(), RigidbodyConstraints::None);
    EXPECT_EQ(glm::length(body->angular_velocity()), 0.0f) << "no spin left over after the freeze";
}

TEST_F(RespawnTest, TheLastCheckpointEnteredWinsAndShowsItsPassedMark) {
    EXPECT_EQ(manager->GetCheckPointTransform(), nullptr);
    EXPECT_EQ(gates[0]->tick->sprite(), nullptr);
    enter({0.0f, 0.0f, 40.0f}); // A
    enter({0.0f, 0.0f, 80.0f}); // B
    // Going back to the first gate makes it current again although the second has a higher number:
    // the order of entry decides, not `number`. The second gate keeps its passed mark all the
    // same.
    enter({0.0f, 0.0f, 40.0f}); // A again
    ASSERT_NE(manager->GetCheckPointTransform(), nullptr);
    EXPECT_EQ(manager->GetCheckPointTransform(), &gates[0]->transform());
    EXPECT_EQ(gates[0]->tick->sprite(), passed_sprite);
    EXPECT_EQ(gates[1]->tick->sprite(), passed_sprite);
    EXPECT_EQ(gates[2]->tick->sprite(), nullptr);
    car->transform().set_position({0.0f, 30.0f, 200.0f});
    els->RespawnPlayer();
    // The target is the volume's own position at y = 0, not the height of 1 m at which the car
    // entered.
    EXPECT_NEAR(glm::distance(car->transform().position(), Vec3{0.0f, 0.0f, 40.0f}), 0.0f, 1e-4f);
}

TEST_F(RespawnTest, OnlyThePlayersCollidersCountAtACheckpointAndAFailVolume) {
    GameObject& crate = engine.create_object("Crate");
    // Both bodies start inside a volume, the crate in the third gate and the rock at y = -29 in
    // the fail volume, so an unfiltered trigger would set the checkpoint or open the screen.
    crate.transform().set_position({0.0f, 1.0f, 120.0f});
    crate.add<BoxCollider>().set_size({1.0f, 1.0f, 1.0f});
    crate.add<Rigidbody>();
    GameObject& rock = engine.create_object("Rock");
    rock.transform().set_position({0.0f, -29.0f, 0.0f});
    rock.add<BoxCollider>().set_size({1.0f, 1.0f, 1.0f});
    rock.add<Rigidbody>();
    game.simulate(0.1f);
    EXPECT_EQ(manager->GetCheckPointTransform(), nullptr);
    EXPECT_EQ(gates[2]->tick->sprite(), nullptr);
    EXPECT_FALSE(fail->game_object().active_self());
}

// The turn-around test of a checkpoint's stored rotation, and where the car ends up facing.
TEST_F(RespawnTest, ACheckpointStoredFacingBackIsTurnedAroundForGood) {
    // A yaw turn has w = cos(yaw / 2) and y = sin(yaw / 2). The first row is 2 × 135 = 270 degrees
    // and gets turned to 270 - 180 = 90; the third is 2 × 120 = 240 degrees and stays.
    const struct {
        Quat stored; // glm order: w, x, y, z
        float car_yaw;
        bool turned;
    } cases[] = {
        {Quat(-0.7071f, 0.0f, 0.7071f, 0.0f), 90.0f, true},   // yaw 270, w rounds to -1
        {Quat(0.7071f, 0.0f, -0.7071f, 0.0f), 270.0f, false}, // the same yaw, w rounds to 1
        {Quat(-0.5f, 0.0f, 0.8660254f, 0.0f), 240.0f, false}, // w exactly -0.5 rounds to 0
    };
    for (const auto& c : cases) {
        GameObject& gate = volume("Turned", {0.0f, 0.0f, 160.0f}, 0.0f);
        gate.add<CheckPoint>();
        // Set as a quaternion because the sign of w matters. The first two rows are the same
        // rotation with all signs flipped, yet one is turned and the other is not, which equal
        // Euler angles could not express.
        gate.transform().set_rotation(c.stored);
        manager->SetCheckPointTransform(&gate.transform());
        els->RespawnPlayer();
        // The difference is taken around the circle, so two headings on either side of 0 degrees
        // still compare as close.
        EXPECT_NEAR(delta_angle(car_yaw(), c.car_yaw), 0.0f, 0.05f) << c.car_yaw;
        const float gate_yaw = gate.transform().euler_angles().y;
        EXPECT_NEAR(delta_angle(gate_yaw, c.turned ? 90.0f : c.car_yaw), 0.0f, 0.05f)
            << "the checkpoint keeps its turn";
        // A second respawn there finds it facing on and leaves it be.
        els->RespawnPlayer();
        EXPECT_NEAR(delta_angle(car_yaw(), c.car_yaw), 0.0f, 0.05f);
        // The next case puts its gate at the same place, so this one is removed first.
        engine.destroy(gate);
        game.simulate(0.05f);
    }
}

// The turn-around needs both a w that rounds to -1 and a yaw that rounds to more than 180. The
// cases hold one condition fixed and move the other across its limit.
TEST(TurnAround, RoundsHalvesToEvenForTheWeightAndTheYaw) {
    // A pitch of 89° and a roll of 180° put a yaw near 180 together with a w near -0.7, so the
    // yaw's own rounding decides.
    auto q = [](float yaw) { return -quat_from_euler({89.0f, yaw, 180.0f}); };
    // Makes sure that w already rounds to -1 here. Otherwise the false result for 180.5 could come
    // from the weight and would say nothing about the yaw.
    ASSERT_LT(q(180.5f).w, -0.5f);
    EXPECT_NEAR(euler_from_quat(q(180.5f)).y, 180.5f, 1e-3f);
    EXPECT_FALSE(faces_back(q(180.5f))) << "180.5 rounds to 180, not above it";
    // 181.5 goes to the even 182, which is above 180. Rounding halves up would also give 182, so
    // the 180.5 case is the one that tells the two rules apart: up would give 181.
    EXPECT_TRUE(faces_back(q(181.5f)));
    EXPECT_FALSE(faces_back(q(179.0f)));
    EXPECT_FALSE(faces_back(Quat(-0.5f, 0.0f, 0.8660254f, 0.0f))) << "w = -0.5 rounds to -0";
    EXPECT_TRUE(faces_back(Quat(-0.7071f, 0.0f, 0.7071f, 0.0f)));
    EXPECT_FALSE(faces_back(Quat(0.7071f, 0.0f, -0.7071f, 0.0f)));
}

TEST_F(RespawnTest, TheFreezeCountsGameTimeSoAPauseHoldsTheCarFrozen) {
    els->RespawnPlayer();
    engine.set_time_scale(0.0f);
    // Three seconds of real time pass with no game time, three times the length of the freeze.
    // Once the scale is back, 0.9 s is still short of the second and 0.9 + 0.2 = 1.1 s is past it.
    game.simulate(3.0f);
    EXPECT_TRUE(frozen());
    engine.set_time_scale(1.0f);
    game.simulate(0.9f);
    EXPECT_TRUE(frozen());
    game.simulate(0.2f);
    EXPECT_FALSE(frozen());
}

TEST_F(RespawnTest, AFallOpensTheOfferAndAContinuePaidWithAnAdPutsTheCarBack) {
    enter({0.0f, 0.0f, 80.0f});
    // The fall comes after the second gate was entered, so that gate has to survive as the respawn
    // target while the screen is open.
    enter({0.0f, -30.0f, 0.0f});
    ASSERT_TRUE(fail->game_object().active_self());
    EXPECT_TRUE(fail->counterAnimationPanel->active_self());
    EXPECT_FALSE(fail->endLevel->active_self());
    // No ad loaded yet: the tap does nothing but tell the player; the offer stays.
    offer->Continue();
    EXPECT_TRUE(fail->game_object().active_self());
    EXPECT_TRUE(fail->noInternetPopup->active_self());
    // This brings the total to about 2.6 s, past the latency of 2 s. The offer must still be
    // running then, which the next check makes sure of.
    game.simulate(2.0f); // the interstitials load
    ASSERT_TRUE(fail->game_object().active_self());
    // With an ad ready, the same call closes the screen, takes down the notice from the first tap
    // and respawns the car at the second gate, frozen as after any direct respawn.
    offer->Continue();
    EXPECT_FALSE(fail->game_object().active_self());
    EXPECT_FALSE(fail->noInternetPopup->active_self());
    EXPECT_NEAR(glm::distance(car->transform().position(), Vec3{0.0f, 0.0f, 80.0f}), 0.0f, 1e-3f);
    EXPECT_TRUE(frozen());
}

TEST_F(RespawnTest, AnOfferLeftToRunOutShowsTheLosePanelAndTheNextFallOffersAgain) {
    // Activating the screen starts the offer by itself; no fall is needed for the countdown.
    fail->game_object().set_active(true);
    game.simulate(offer->settings.seconds - 0.5f);
    EXPECT_TRUE(fail->counterAnimationPanel->active_self());
    // Together the runs last 0.1 s longer than the offer: half a second before its end it is still
    // up, then the lose panel replaces it.
    game.simulate(0.6f);
    EXPECT_FALSE(fail->counterAnimationPanel->active_self());
    EXPECT_TRUE(fail->endLevel->active_self());
    fail->game_object().set_active(false);
    // The flag works for one showing. Going straight to the lose panel sets it back to true, so
    // the activation after that makes the offer again. The screen is switched off in between
    // because the choice is made as it becomes active.
    fail->showRewardedFirst = false;
    fail->game_object().set_active(true);
    EXPECT_TRUE(fail->endLevel->active_self())
        << "a scene's own choice: straight to the lose panel";
    EXPECT_TRUE(fail->showRewardedFirst) << "set by showing the lose panel";
    fail->game_object().set_active(false);
    fail->game_object().set_active(true);
    EXPECT_TRUE(fail->counterAnimationPanel->active_self());
    EXPECT_FALSE(fail->endLevel->active_self());
    EXPECT_NEAR(offer->seconds_left(), offer->settings.seconds, 1e-4f) << "a fresh countdown";
}

TEST_F(RespawnTest, ACheckpointOfAnEarlierSceneCountsAsNone) {
    enter({0.0f, 0.0f, 80.0f});
    ASSERT_NE(manager->GetCheckPointTransform(), nullptr);
    game.load("RampsScene");
    // The gate went with its scene, so the manager has to report null here rather than a pointer
    // to a destroyed transform.
    EXPECT_EQ(manager->GetCheckPointTransform(), nullptr)
        << "the manager persists, its checkpoint did not";
    // The old car belonged to the scene just replaced. The new one starts at the origin, not at
    // the spawn point, so ending up at the spawn point cannot be a return to where it was created.
    car = engine.service<CarSceneManager>().spawn(engine.load_template(testkit::kTestCarTemplate),
                                                  {}, quat_identity(), &spawn->transform());
    body = car->game_object().get<Rigidbody>();
    car->transform().set_position({0.0f, 10.0f, 50.0f});
    els->RespawnPlayer();
    EXPECT_NEAR(glm::distance(car->transform().position(), spawn->transform().position()), 0.0f,
                1e-4f);
}

} // namespace
} // namespace siren
