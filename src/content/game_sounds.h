#pragma once
// The game's sounds: the synthesised clips, made once per engine, and a persisting source for
// interface sounds (button clicks, countdown beeps).

#include "platform/audio/sound_bank.h"
#include "platform/scene/engine.h"

#include <memory>

namespace siren {

class AudioSource;

class GameSounds final : public EngineSystem {
public:
    explicit GameSounds(Engine& engine);

    const SoundBank& bank() const { return m_bank; }
    /// Plays a clip once on the interface source.
    void play(const std::shared_ptr<const AudioClip>& clip, float volume = 1.0f);
    void click() { play(m_bank.click, 0.6f); }

    /// Adds a looping music source that starts with its object.
    static void add_music(GameObject& object, float volume = 0.55f);
    /// Adds the engine sound (a looping tone following rpm and throttle) to a car's root.
    static void add_engine_sound(GameObject& car_root);

private:
    Engine* m_engine;
    SoundBank m_bank;
    Ref<AudioSource> m_ui;
};

} // namespace siren
