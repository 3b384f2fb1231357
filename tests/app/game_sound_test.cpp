/*
 * Takes the booted game from the menu into a race by scripted clicks and judges its sound by the
 * mixer's voice count and peak level and by the car's engine speed, not by comparing samples.
 */
#include "game_fixture.h"
#include "platform/audio/audio_mixer.h"
#include "platform/car/car_controller.h"
#include "platform/car/car_scene_manager.h"

#include <gtest/gtest.h>

namespace siren {
namespace {

using testkit::HeadlessGame;

TEST(GameSound, MenuPlaysMusicAndARaceAddsTheEngineAndCountdownBeeps) {
    HeadlessGame game("sound");
    game.app->boot();
    game.engine().simulate(3.6f);
    auto* mixer = game.engine().find_service<AudioMixer>();
    ASSERT_NE(mixer, nullptr);
    ASSERT_EQ(game.engine().active_scene_name(), "DemoGlobalMap");
    // The menu: the music, and the garage car idling on its stage.
    EXPECT_EQ(mixer->active_voices(), 2);
    EXPECT_GT(mixer->last_peak(), 0.01f);

    auto r = game.run("click MenuCanvas/TOSPanel/Accept\nclick MenuCanvas/GarageScreen/Play\n"
                      "click MenuCanvas/LevelPanel/Ramps\nframes 2\n"
                      "click MenuCanvas/LevelPanel/LevelsGrid/#0\nwait 1\n");
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(game.engine().active_scene_name(), "RampsScene");
    const int steady = mixer->active_voices(); // music and the player's engine
    EXPECT_EQ(steady, 2);
    int most = steady;
    // Steps one frame at a time, 150 / 60 = 2.5 s in all, and keeps the highest count seen: a beep
    // that had ended by the last frame would be missed if the voices were counted just once
    // afterwards.
    for (int i = 0; i < 150; ++i) { // through the countdown
        game.engine().step(1.0f / 60.0f);
        most = std::max(most, mixer->active_voices());
    }
    EXPECT_GT(most, steady) << "the countdown beeps";
    // Flooring it raises the engine's note.
    game.engine().simulate(3.0f);
    CarController* car = game.engine().service<CarSceneManager>().active_car();
    ASSERT_NE(car, nullptr);
    EXPECT_GT(car->engine_rpm(), 1500.0f);
}

} // namespace
} // namespace siren
