#pragma once
// A sound on a scene object: a clip played once or looping, in the Music or Sfx group, at a
// volume and pitch that may change while it plays (an engine tone follows the rpm through
// set_pitch). Disabling the source or its object stops it; play_on_enable starts it whenever
// it becomes enabled. Needs the engine's AudioMixer; without one it stays silent.

#include "platform/audio/audio_mixer.h"
#include "platform/scene/component.h"

#include <memory>

namespace siren {

class AudioSource final : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    AudioGroup group = AudioGroup::Sfx;
    bool loop = false;
    bool play_on_enable = false;
    float pan = 0.0f; ///< -1 left .. 1 right, read when playing starts

    float volume() const { return m_volume; }
    /// 0..1; applies at once to a playing sound.
    void set_volume(float volume);
    float pitch() const { return m_pitch; }
    /// Playback speed (1 = as recorded, 0.05..4); applies at once.
    void set_pitch(float pitch);

    /// Plays `clip` from the start (restarting it if it plays).
    void play();
    void stop();
    bool is_playing() const;
    /// Plays another clip once over whatever this source plays, at volume * volume_scale.
    void play_one_shot(std::shared_ptr<const AudioClip> one_shot, float volume_scale = 1.0f);

    void on_enable() override;
    void on_disable() override;

private:
    AudioMixer* mixer() const;
    VoiceParams params() const;
    AudioMixer::Voice m_voice;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
};

} // namespace siren
