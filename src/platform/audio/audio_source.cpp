/*
 * Connects a scene component to the mixer's voices. The source keeps its own clamped volume and
 * pitch plus one voice handle; the setters push a fresh parameter set to that voice, while
 * one-shots take a separate voice that is not tracked here.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

namespace siren {

// Optional: without a mixer (tests of other things) a source plays silently.
AudioMixer* AudioSource::mixer() const {
    return engine().find_service<AudioMixer>();
}

VoiceParams AudioSource::params() const {
    VoiceParams p;
    p.volume = m_volume;
    p.pitch = m_pitch;
    p.pan = pan;
    p.loop = loop;
    p.group = group;
    return p;
}

void AudioSource::set_volume(float volume) {
    // NaN has to be replaced first, because std::clamp would let it through.
    m_volume = std::clamp(std::isfinite(volume) ? volume : 0.0f, 0.0f, 1.0f);
    if (AudioMixer* m = mixer(); m && m_voice) m->set_params(m_voice, params());
}

void AudioSource::set_pitch(float pitch) {
    m_pitch = std::clamp(std::isfinite(pitch) ? pitch : 1.0f, 0.05f, 4.0f);
    if (AudioMixer* m = mixer(); m && m_voice) m->set_params(m_voice, params());
}

void AudioSource::play() {
    AudioMixer* m = mixer();
    if (!m || !is_active_and_enabled()) return;
    // The old voice fades out on its own while the new one starts, so a restart does not click.
    if (m_voice) m->stop(m_voice);
    m_voice = m->play(clip, params());
}

void AudioSource::stop() {
    if (AudioMixer* m = mixer(); m && m_voice) m->stop(m_voice);
    m_voice = {};
}

bool AudioSource::is_playing() const {
    const AudioMixer* m = mixer();
    return m && m_voice && m->is_playing(m_voice);
}

void AudioSource::play_one_shot(std::shared_ptr<const AudioClip> one_shot, float volume_scale) {
    AudioMixer* m = mixer();
    if (!m || !is_active_and_enabled()) return;
    VoiceParams p = params();
    p.loop = false;
    // Has no upper limit here: volume 0.5 at scale 3 asks the mixer for 1.5.
    p.volume = m_volume * (std::isfinite(volume_scale) ? std::max(0.0f, volume_scale) : 0.0f);
    m->play(std::move(one_shot), p);
}

void AudioSource::on_enable() {
    if (play_on_enable) play();
}

void AudioSource::on_disable() {
    stop();
}

} // namespace siren
