/*
 * Plays interface clips through one shared source and fits objects with looping music or engine
 * sound. The clips come from a bank built with the service, so the static helpers need GameSounds
 * to be installed in the object's engine first. For a car, a small behaviour feeds the
 * controller's values to the tone each frame.
 */
#include "content/game_sounds.h"

#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/engine_tone.h"
#include "platform/car/car_controller.h"

namespace siren {

namespace {
// Copies the car's engine speed and throttle to its engine tone every frame.
class CarEngineSound final : public Behaviour {
public:
    void on_update() override {
        auto* car = game_object().get<CarController>();
        auto* tone = game_object().get<EngineTone>();
        // A car without a controller or a tone is left alone.
        if (!car || !tone) return;
        tone->rpm = car->engine_rpm();
        tone->load = car->input().throttle;
    }
};
} // namespace

GameSounds::GameSounds(Engine& engine) : m_engine(&engine), m_bank(SoundBank::create()) {}

void GameSounds::play(const std::shared_ptr<const AudioClip>& clip, float volume) {
    if (!clip) return;
    // The source is made for the first clip played and marked to outlive scene loads, so later
    // clips reuse it.
    if (!m_ui) {
        m_engine->build([&] {
            GameObject& o = m_engine->create_object("InterfaceSounds");
            m_engine->dont_destroy_on_load(o);
            m_ui = &o.add<AudioSource>();
        });
    }
    m_ui->play_one_shot(clip, volume);
}

void GameSounds::add_music(GameObject& object, float volume) {
    auto& source = object.add<AudioSource>();
    source.clip = object.engine().service<GameSounds>().bank().music;
    source.loop = true;
    source.group = AudioGroup::Music;
    source.play_on_enable = true;
    source.set_volume(volume);
}

// The loop starts silent. The tone is given this source, and the behaviour finds the tone and the
// CarController on its own object, so the controller must sit on the same root.
void GameSounds::add_engine_sound(GameObject& car_root) {
    auto& source = car_root.add<AudioSource>();
    source.clip = car_root.engine().service<GameSounds>().bank().engine;
    source.loop = true;
    source.play_on_enable = true;
    source.set_volume(0.0f);
    car_root.add<EngineTone>().source = &source;
    car_root.add<CarEngineSound>();
}

} // namespace siren
