/*
 * Turns rpm and load into a pitch and a volume for an AudioSource on each update. The targets are
 * computed first, then the stored values ease toward them and go to the source.
 */
#include "platform/audio/engine_tone.h"

#include "platform/scene/engine.h"

#include <algorithm>
#include <cmath>

namespace siren {

float EngineTone::target_pitch(float rpm_value) const {
    if (!std::isfinite(rpm_value) || settings.rpm_at_unit_pitch <= 0.0f) return settings.min_pitch;
    return std::clamp(rpm_value / settings.rpm_at_unit_pitch, settings.min_pitch,
                      settings.max_pitch);
}

void EngineTone::on_create() {
    if (!source) source = game_object().get<AudioSource>();
}

void EngineTone::on_update() {
    AudioSource* s = source.get();
    if (!s) return;
    const float pitch = target_pitch(rpm);
    const float span = std::max(1.0f, settings.max_rpm - settings.idle_rpm);
    const float rev =
        std::clamp((std::isfinite(rpm) ? rpm - settings.idle_rpm : 0.0f) / span, 0.0f, 1.0f);
    // The larger of revs and throttle wins: with the default settings 3900 rpm gives 0.5, so a
    // load of 0.2 changes nothing and the volume aims at 0.575.
    const float drive = std::max(rev, std::clamp(std::isfinite(load) ? load : 0.0f, 0.0f, 1.0f));
    const float volume = lerp(settings.idle_volume, settings.full_volume, drive);
    if (m_pitch < 0.0f) {
        m_pitch = pitch;
        m_volume = volume;
    } else {
        // At 60 updates a second and smoothing 12, k is 0.2; the cap keeps a long frame from
        // overshooting.
        const float k = std::min(1.0f, engine().time().delta_time * settings.smoothing);
        m_pitch += (pitch - m_pitch) * k;
        m_volume += (volume - m_volume) * k;
    }
    s->set_pitch(m_pitch);
    s->set_volume(m_volume);
}

} // namespace siren
